#!/usr/bin/env python3
"""Writes the name lists of the mod folder: data/names/male.txt and data/names/female.txt.

Every line is one invented full name: a first name and one or two surnames, as they are printed on
the documents. The names carry no accents because the game's font does not draw them.

Needs only python3. The lists come from a fixed seed, so a re-run writes the same files.
Usage: tools/generate_names.py [MOD_FOLDER]   (default: data/corvaneTrell next to this script)
"""
import pathlib
import random
import sys

NAMES_PER_LIST = 180
SEED = 20240611

MALE_FIRST = """
Joao Jose Antonio Francisco Carlos Paulo Pedro Lucas Luiz Marcos Luis Gabriel Rafael Daniel
Marcelo Bruno Eduardo Felipe Raimundo Rodrigo Manoel Mateus Andre Fernando Fabio Leonardo Gustavo
Guilherme Leandro Tiago Anderson Ricardo Marcio Jorge Sebastiao Alexandre Roberto Edson Diego
Vitor Sergio Claudio Matheus Thiago Geraldo Adriano Luciano Julio Renato Alex Vinicius Rogerio
Samuel Ronaldo Mario Flavio Igor Douglas Davi Leonel Wellington Caio Otavio Heitor Arthur Benedito
Wagner Reginaldo Valdir Cicero Everton Washington Emerson Joaquim Severino Anselmo
""".split()

FEMALE_FIRST = """
Maria Ana Francisca Antonia Adriana Juliana Marcia Fernanda Patricia Aline Sandra Camila Amanda
Bruna Jessica Leticia Julia Luciana Vanessa Mariana Gabriela Vera Vitoria Larissa Claudia Beatriz
Luana Rita Sonia Renata Eliane Josefa Simone Natalia Cristiane Carla Debora Rosangela Jaqueline
Rosa Daniela Aparecida Marlene Terezinha Raimunda Andreia Fabiana Lucia Raquel Angela Rafaela
Joana Luzia Elaine Daiane Regina Isabela Tatiane Michele Priscila Helena Alice Laura Valentina
Sabrina Rosana Silvia Kelly Edna Cecilia Lorena Yasmin Monique Solange Bianca Carolina
""".split()

SURNAMES = """
Silva Santos Oliveira Souza Rodrigues Ferreira Alves Pereira Lima Gomes Ribeiro Carvalho Almeida
Lopes Soares Fernandes Vieira Barbosa Rocha Dias Nascimento Andrade Moreira Nunes Marques Machado
Mendes Freitas Cardoso Ramos Goncalves Santana Teixeira Araujo Pinto Moura Cavalcanti Correia
Batista Campos Monteiro Miranda Barros Farias Duarte Tavares Rezende Siqueira Castro Brandao
Medeiros Queiroz Xavier Fonseca Guimaraes Peixoto Coelho Macedo Azevedo Pires Bezerra Cunha
Sampaio Leite Falcao Moraes Prado Rangel Viana Amaral Bastos Toledo Frota Magalhaes Figueiredo
""".split()


def invent_names(first_names, rng):
    names = []
    seen = set()
    while len(names) < NAMES_PER_LIST:
        first = rng.choice(first_names)
        surnames = rng.sample(SURNAMES, rng.choice((1, 2, 2)))
        name = " ".join([first] + surnames)
        if name not in seen:
            seen.add(name)
            names.append(name)
    return names


def main():
    default_folder = pathlib.Path(__file__).resolve().parent.parent / "data" / "corvaneTrell"
    folder = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else default_folder
    names_folder = folder / "data" / "names"
    names_folder.mkdir(parents=True, exist_ok=True)
    rng = random.Random(SEED)
    for file_name, first_names in (("male.txt", MALE_FIRST), ("female.txt", FEMALE_FIRST)):
        path = names_folder / file_name
        path.write_text("\n".join(invent_names(first_names, rng)) + "\n", encoding="ascii")
        print(f"wrote {path}")


if __name__ == "__main__":
    main()
