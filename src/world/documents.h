// Invented Brazilian identity and vehicle document numbers. They are display texts only: apart
// from the RENAVAM check digit nothing in them is validated anywhere.
#pragma once

#include <array>
#include <string>

// Identity card number: nine digits grouped 2-3-3-1 ("12-345-678-9").
std::string randomRG();
// Taxpayer number: eleven digits grouped 3-3-3-2; the last two are random, not check digits.
std::string randomCPF();
// "dd/mm/yyyy" with the day in 1..28 and the year in minYear..maxYear.
std::string randomBirthDate(int minYear, int maxYear);
// Driving-licence category letters in alphabetical order ("A", "B", "AB", "BC", ...), never empty.
std::string randomCatHab();
// Driving-licence validity date "dd/mm/yyyy", always a real calendar date.
std::string gerarValidadeCNH(int minYear, int maxYear);
// Licence plate: three letters, a space, four digits ("BRA 0427").
std::string randomPlate();
// Chassis number: "9BD" and 14 characters from the alphabet without I, O and Q.
std::string randomVIN();
// Eleven digits: ten random ones and their check digit.
std::string randomRENAVAM();

// The RENAVAM check digit of ten digits (each 0..9, most significant first).
int RenavamCheckDigit(const std::array<int, 10>& digits);

// The documents of one vehicle. The registry decides the flags.
struct VehicleDocInfo {
    std::string plate;
    std::string chassis;
    std::string renavam;
    bool stolen;
    bool docExpired;

    VehicleDocInfo();
};
