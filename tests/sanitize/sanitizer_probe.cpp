// Does one of the things the sanitizer build must stop, chosen by its argument. A build that lets
// it through prints "not caught".
#include <climits>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const char* fault = argv[1];
    // Volatile, so that the compiler cannot work the results out and drop the faulty operations.
    volatile float huge = 3.0e38f;
    volatile int largest = INT_MAX;
    volatile int index = 1;
    if (std::strcmp(fault, "float-cast-overflow") == 0) {
        volatile int cut = static_cast<int>(huge);
        (void)cut;
    } else if (std::strcmp(fault, "signed-integer-overflow") == 0) {
        volatile int sum = largest + 1;
        (void)sum;
    } else if (std::strcmp(fault, "heap-use-after-free") == 0) {
        char* bytes = new char[4]();
        delete[] bytes;
        volatile char freed = bytes[index];
        (void)freed;
    } else {
        return 2;
    }
    std::puts("not caught");
    return 0;
}
