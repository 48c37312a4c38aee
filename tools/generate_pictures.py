#!/usr/bin/env python3
"""Generates the pictures of the mod folder (MOD_FOLDER/assets):

  blip.png, map/circle.png, map/big_circle.png   white markers, tinted by the mod when drawn
  map/police_dep.png                             the police station icon (radar and world)
  widgets/widget_*.png                           the round on-screen buttons
  rg.png, cnh.png                                the identity card and the driving licence; the
                                                 printed fields sit where the card windows put the
                                                 holder's data (fractions of the card's size)
  radio/radio.png, radio/button_*.png            the handheld radio and its four buttons
  radio/screens/*.png                            the radio's display, one picture per screen

Needs the Debian packages imagemagick and fonts-dejavu-core. Every picture is drawn from
ImageMagick primitives, so a re-run writes the same pictures.

Usage: tools/generate_pictures.py [MOD_FOLDER]   (default: data/corvaneTrell next to this script)
"""
import math
import pathlib
import shutil
import subprocess
import sys

FONT_DIR = pathlib.Path("/usr/share/fonts/truetype/dejavu")
SANS = str(FONT_DIR / "DejaVuSans.ttf")
BOLD = str(FONT_DIR / "DejaVuSans-Bold.ttf")
MONO = str(FONT_DIR / "DejaVuSansMono-Bold.ttf")

# Small files: no metadata, strongest compression.
PNG_OPTIONS = ["-strip", "-define", "png:compression-level=9"]


def find_convert():
    # A bare "convert" may be some other tool of that name earlier on the PATH: ask each candidate.
    for name in ("magick", "convert-im6.q16", "convert-im6", "/usr/bin/convert", "convert"):
        path = shutil.which(name)
        if path is None:
            continue
        probe = subprocess.run([path, "-version"], capture_output=True, text=True)
        if probe.returncode == 0 and "ImageMagick" in probe.stdout:
            return path
    sys.exit("ImageMagick not found: apt-get install imagemagick fonts-dejavu-core")


CONVERT = None


def draw(out, size, background, operations):
    out.parent.mkdir(parents=True, exist_ok=True)
    command = [CONVERT, "-size", f"{size[0]}x{size[1]}", background, *operations, *PNG_OPTIONS,
               f"PNG32:{out}"]
    subprocess.run(command, check=True)


def text(x, y, words, font=SANS, size=20, fill="black", gravity="NorthWest"):
    return ["-font", font, "-pointsize", str(size), "-fill", fill, "-stroke", "none",
            "-gravity", gravity, "-annotate", f"+{x}+{y}", words, "-gravity", "NorthWest"]


def shape(primitive, fill="none", stroke="none", width=0):
    return ["-fill", fill, "-stroke", stroke, "-strokewidth", str(width), "-draw", primitive]


def points(coordinates):
    return " ".join(f"{x:.1f},{y:.1f}" for x, y in coordinates)


def star(cx, cy, outer, inner, tips=5):
    corners = []
    for i in range(tips * 2):
        radius = outer if i % 2 == 0 else inner
        angle = math.pi * i / tips - math.pi / 2
        corners.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return "polygon " + points(corners)


def waves(width, height, spacing, amplitude, period, colour, phase_step=0.6):
    """The fine wavy security print of Brazilian documents."""
    operations = []
    for row, base in enumerate(range(-spacing, height + spacing, spacing)):
        line = [(x, base + amplitude * math.sin((x / period) * 2 * math.pi + row * phase_step))
                for x in range(0, width + 10, 10)]
        operations += shape("polyline " + points(line), stroke=colour, width=1.2)
    return operations


# ---- markers and map icons ----

def make_markers(assets):
    draw(assets / "blip.png", (64, 64), "xc:none",
         shape("polygon 8,12 56,12 32,56", fill="white", stroke="#2a2a2a", width=4) +
         shape("polygon 18,18 46,18 32,42", fill="#e6e6e6"))
    draw(assets / "map" / "circle.png", (32, 32), "xc:none",
         shape("circle 16,16 16,3", fill="white", stroke="#202020", width=3))
    draw(assets / "map" / "big_circle.png", (256, 256), "xc:none",
         shape("circle 128,128 128,6", fill="rgba(255,255,255,0.28)", stroke="white", width=6) +
         shape("circle 128,128 128,26", stroke="rgba(255,255,255,0.55)", width=2))
    shield = "polygon " + points([(64, 5), (119, 20), (113, 78), (64, 123), (15, 78), (9, 20)])
    inner = "polygon " + points([(64, 14), (110, 27), (105, 75), (64, 113), (23, 75), (18, 27)])
    draw(assets / "map" / "police_dep.png", (128, 128), "xc:none",
         shape(shield, fill="#f2c230", stroke="#4a3500", width=3) +
         shape(inner, fill="#0b3d91") +
         shape(star(64, 38, 17, 7), fill="#f2c230") +
         text(0, 18, "DP", BOLD, 40, "white", "Center"))


# ---- widgets ----

def round_button(colour):
    return (shape("circle 64,64 64,3", fill="#0e1a2b", stroke="#cfd8e3", width=4) +
            shape("circle 64,64 64,11", fill=colour))


def caption(words):
    return text(0, 17, words, BOLD, 14, "white", "South")


def make_widgets(assets):
    widgets = assets / "widgets"
    vest = "polygon " + points([(42, 26), (54, 26), (64, 40), (74, 26), (86, 26), (96, 44), (92, 90),
                                (36, 90), (32, 44)])
    draw(widgets / "widget_vest.png", (128, 128), "xc:none",
         round_button("#1f3b63") +
         shape(vest, fill="#20262d", stroke="#9aa7b4", width=2) +
         shape("rectangle 40,58 88,72", fill="#f2c230") +
         text(0, -3, "POLÍCIA", BOLD, 9, "#20262d", "Center") +
         caption("EQUIPAR"))
    octagon = []
    for i in range(8):
        angle = math.pi / 8 + i * math.pi / 4
        octagon.append((64 + 33 * math.cos(angle), 56 + 33 * math.sin(angle)))
    draw(widgets / "widget_pullover.png", (128, 128), "xc:none",
         round_button("#1f3b63") +
         shape("polygon " + points(octagon), fill="#c62828", stroke="white", width=3) +
         text(0, -8, "PARE", BOLD, 17, "white", "Center") +
         caption("ABORDAR"))
    grille = []
    for y in (56, 63, 70):
        grille += shape(f"line 54,{y} 74,{y}", stroke="#9aa7b4", width=3)
    draw(widgets / "widget_radio.png", (128, 128), "xc:none",
         round_button("#1f3b63") +
         shape("roundrectangle 70,16 78,46 3,3", fill="#20262d", stroke="#9aa7b4", width=2) +
         shape("roundrectangle 46,38 82,98 7,7", fill="#20262d", stroke="#9aa7b4", width=2) +
         grille +
         shape("rectangle 52,78 76,90", fill="#9fc27a") +
         caption("RÁDIO"))
    body = "polygon " + points([(22, 74), (30, 58), (46, 56), (56, 42), (84, 42), (96, 56), (106, 60),
                                (106, 74)])
    draw(widgets / "widget_frisk_car.png", (128, 128), "xc:none",
         round_button("#1f3b63") +
         shape(body, fill="#e8edf2", stroke="#20262d", width=2) +
         shape("polygon 60,47 82,47 90,57 60,57", fill="#5d7fa6") +
         shape("circle 42,76 42,66", fill="#20262d", stroke="#9aa7b4", width=2) +
         shape("circle 88,76 88,66", fill="#20262d", stroke="#9aa7b4", width=2) +
         caption("VEÍCULO"))


# ---- documents ----
# Both cards are 900 x 600. The holder's data is printed by the mod at fixed fractions of the card
# (left or right edge and top or bottom edge of each field); the captions below stand just before
# or just above those points so that every value lands on its field.

CARD = (900, 600)


def field_line(x0, x1, y):
    return shape(f"line {x0},{y} {x1},{y}", stroke="#6f7f6a", width=1.5)


def make_rg(assets):
    width, height = CARD
    operations = (waves(width, height, 22, 6, 180, "#cfe3c5") +
                  shape("roundrectangle 2,2 897,597 24,24", stroke="#5f8f52", width=4) +
                  shape("rectangle 4,4 895,52", fill="#5f8f52") +
                  text(24, 12, "SECRETARIA DA SEGURANÇA PÚBLICA  ·  INSTITUTO DE IDENTIFICAÇÃO",
                       BOLD, 19, "white"))
    # CPF at 16 % / 10.5 %, RG at 39 % / 19.5 %, name at 20 % / 29.5 %, birth date at 34 % / 50.5 %,
    # the registry number right-aligned 12 % from the right edge at 15 %.
    operations += text(30, 74, "CPF", BOLD, 20, "#2f4a2a") + field_line(144, 520, 108)
    operations += text(180, 128, "REGISTRO GERAL", BOLD, 17, "#2f4a2a") + field_line(351, 700, 162)
    operations += text(30, 188, "NOME", BOLD, 20, "#2f4a2a") + field_line(180, 860, 222)
    operations += text(30, 314, "DATA DE NASCIMENTO", BOLD, 17, "#2f4a2a") + field_line(306, 620, 348)
    operations += text(612, 62, "Nº DO PRONTUÁRIO", SANS, 14, "#2f4a2a") + field_line(600, 792, 135)
    operations += text(30, 248, "FILIAÇÃO", BOLD, 17, "#2f4a2a") + field_line(180, 860, 280)
    # Photo, signature and the card's title, all below the printed fields.
    operations += (shape("roundrectangle 30,380 210,570 8,8", fill="#e9f1e4", stroke="#5f8f52", width=2) +
                   shape("circle 120,450 120,418", fill="#b9c9b2") +
                   shape("ellipse 120,560 62,58 180,360", fill="#b9c9b2") +
                   text(66, 384, "FOTO 3x4", SANS, 13, "#5f8f52"))
    operations += (field_line(250, 560, 540) +
                   text(330, 548, "ASSINATURA DO TITULAR", SANS, 13, "#2f4a2a"))
    operations += (text(250, 392, "REPÚBLICA FEDERATIVA DO BRASIL", BOLD, 24, "#2f4a2a") +
                   text(250, 428, "CARTEIRA DE IDENTIDADE", BOLD, 34, "#1f3a1a") +
                   text(250, 478, "VÁLIDA EM TODO O TERRITÓRIO NACIONAL", SANS, 16, "#2f4a2a") +
                   shape(star(800, 470, 52, 22), fill="#f2c230", stroke="#8a6d00", width=2) +
                   shape("circle 800,470 800,448", fill="#0b3d91"))
    draw(assets / "rg.png", CARD, "xc:#e4efdc", operations)


def make_cnh(assets):
    width, height = CARD
    operations = (waves(width, height, 20, 5, 150, "#e9e4b8") +
                  shape("roundrectangle 2,2 897,597 24,24", stroke="#2f7a3d", width=4) +
                  shape("rectangle 4,4 895,108", fill="#2f7a3d") +
                  text(24, 10, "REPÚBLICA FEDERATIVA DO BRASIL", BOLD, 18, "white") +
                  text(24, 34, "MINISTÉRIO DOS TRANSPORTES  ·  DEPARTAMENTO DE TRÂNSITO", SANS, 15, "white") +
                  text(24, 60, "CARTEIRA NACIONAL DE HABILITAÇÃO", BOLD, 32, "#f2d64b") +
                  shape(star(835, 56, 34, 14), fill="#f2d64b"))
    # Name at 17 % / 23 %, CPF at 51 % / 43.5 %, birth date at 51 % / 55.5 %, category at 73 % with
    # its bottom 10.5 % above the card's, validity and registry number on the bottom edge.
    operations += text(153, 116, "NOME", BOLD, 16, "#2c4a1f") + field_line(153, 870, 184)
    operations += text(459, 240, "CPF", BOLD, 16, "#2c4a1f") + field_line(459, 860, 306)
    operations += text(459, 314, "DATA NASCIMENTO", BOLD, 16, "#2c4a1f") + field_line(459, 860, 378)
    operations += (text(657, 462, "CAT. HAB.", BOLD, 16, "#2c4a1f") +
                   shape("roundrectangle 650,484 770,538 6,6", stroke="#a33", width=2))
    operations += text(459, 528, "VALIDADE", BOLD, 16, "#2c4a1f")
    operations += text(153, 528, "Nº REGISTRO", BOLD, 16, "#2c4a1f")
    operations += (text(459, 398, "PERMISSÃO", SANS, 13, "#2c4a1f") + field_line(459, 560, 436) +
                   text(580, 398, "ACC", SANS, 13, "#2c4a1f") + field_line(580, 630, 436) +
                   text(459, 442, "1ª HABILITAÇÃO", SANS, 13, "#2c4a1f") + field_line(459, 630, 480))
    # Photo between the name and the bottom row, on the left.
    operations += (shape("roundrectangle 30,200 420,518 10,10", fill="#f4f1d6", stroke="#2f7a3d", width=2) +
                   shape("circle 225,320 225,262", fill="#cfcaa0") +
                   shape("ellipse 225,520 120,110 180,360", fill="#cfcaa0") +
                   text(40, 206, "FOTO", SANS, 13, "#2f7a3d"))
    operations += shape("roundrectangle 800,230 870,440 8,8", fill="#2f7a3d")
    operations += ["-font", BOLD, "-pointsize", "15", "-fill", "#f2d64b", "-stroke", "none",
                   "-annotate", "90x90+826+250", "DETRAN"]
    draw(assets / "cnh.png", CARD, "xc:#f6f2d8", operations)


# ---- radio ----
# The radio element is 600 x 1000; its buttons and display are placed on it at fixed pixels:
# up (450, 450), down (450, 570), select (20, 530), close (20, 720), each 100 x 100, and the
# display at (198, 576), 180 x 170. The body leaves sockets and a frame exactly there.

def make_radio_body(radio):
    operations = (shape("roundrectangle 404,18 456,340 20,20", fill="#15181b", stroke="#3a4047", width=3))
    for y in range(40, 330, 22):
        operations += shape(f"line 410,{y} 450,{y}", stroke="#2c3136", width=3)
    operations += (shape("roundrectangle 120,246 214,336 14,14", fill="#1b1f23", stroke="#454c54", width=3) +
                   shape("roundrectangle 250,268 320,336 12,12", fill="#1b1f23", stroke="#454c54", width=3))
    for x in range(130, 210, 12):
        operations += shape(f"line {x},252 {x},330", stroke="#2e343a", width=3)
    operations += (shape("roundrectangle 10,320 590,990 64,64", fill="#262b30", stroke="#4d555e", width=8) +
                   shape("roundrectangle 34,344 566,966 48,48", stroke="#32383e", width=3))
    for y in range(376, 540, 20):
        operations += shape(f"roundrectangle 160,{y} 440,{y + 9} 4,4", fill="#0c0e10")
    operations += shape("circle 350,352 350,343", fill="#d32f2f", stroke="#5a1010", width=2)
    operations += text(160, 542, "CORVANE  ·  COPOM", BOLD, 17, "#9aa7b4")
    # Display frame around (198, 576)-(378, 746).
    operations += (shape("roundrectangle 182,562 394,760 14,14", fill="#0b0d0f", stroke="#59616a", width=4))
    # Button sockets, centred on the buttons.
    for cx, cy, label in ((500, 500, "▲"), (500, 620, "▼"), (70, 580, "OK"), (70, 770, "X")):
        operations += shape(f"circle {cx},{cy} {cx},{cy - 58}", fill="#121417", stroke="#3e454c", width=4)
    operations += (text(462, 432, "CANAL", BOLD, 14, "#9aa7b4") +
                   text(20, 510, "SELEC.", BOLD, 14, "#9aa7b4") +
                   text(18, 700, "VOLTAR", BOLD, 14, "#9aa7b4"))
    # Keypad under the display.
    keys = ["1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0", "#"]
    for index, key in enumerate(keys):
        column, row = index % 3, index // 3
        x0, y0 = 196 + column * 66, 786 + row * 44
        operations += shape(f"roundrectangle {x0},{y0} {x0 + 54},{y0 + 34} 8,8",
                            fill="#343a40", stroke="#50585f", width=2)
        operations += text(x0 + 19, y0 + 5, key, BOLD, 19, "#d7dde3")
    draw(radio / "radio.png", (600, 1000), "xc:none", operations)


def make_radio_buttons(radio):
    def button(name, colour, rim, glyph):
        draw(radio / name, (100, 100), "xc:none",
             shape("circle 50,50 50,3", fill=rim) +
             shape("circle 50,50 50,9", fill=colour) +
             shape("ellipse 50,34 30,14 180,360", fill="rgba(255,255,255,0.18)") +
             glyph)
    button("button_up.png", "#4a525a", "#22272c", shape("polygon 28,62 72,62 50,30", fill="white"))
    button("button_down.png", "#4a525a", "#22272c", shape("polygon 28,38 72,38 50,70", fill="white"))
    button("button_select.png", "#2e8b3e", "#123d1a", text(0, 0, "OK", BOLD, 30, "white", "Center"))
    button("button_close.png", "#c62828", "#4d0d0d",
           shape("line 33,33 67,67", stroke="white", width=9) +
           shape("line 67,33 33,67", stroke="white", width=9))


# (picture, label, page text) in the radio's own paging order.
SCREENS = [
    ("send_qth.png", "ENVIAR\nQTH", "1/9"),
    ("call_helicopter.png", "APOIO\nAÉREO", "2/9"),
    ("callout_menu.png", "OCORRÊNCIAS", "3/9"),
    ("cancel_chase.png", "CANCELAR\nPERSEGUIÇÃO", "4/9"),
    ("cancel_services.png", "CANCELAR\nSERVIÇOS", "5/9"),
    ("call_backup.png", "PEDIR\nAPOIO", "6/9"),
    ("call_medic.png", "CHAMAR\nRESGATE", "7/9"),
    ("toggle_car_options.png", "OPÇÕES DE\nVEÍCULOS", "8/9"),
    ("test_menu.png", "MENU DE\nTESTES", "9/9"),
    ("callout_accept.png", "ACEITAR\nOCORRÊNCIA", "1/1"),
    # What the callout screen shows while the player is on a call.
    ("callout_give_up.png", "DESISTIR DA\nOCORRÊNCIA", "1/1"),
]

LCD = "#a8c97f"
LCD_INK = "#16240d"


def make_radio_screens(radio):
    screens = radio / "screens"
    for file_name, label, page in SCREENS:
        bars = []
        for i, height in enumerate((5, 8, 11, 14)):
            x = 146 + i * 7
            bars += shape(f"rectangle {x},{20 - height} {x + 4},20", fill=LCD_INK)
        operations = (shape("rectangle 0,0 179,169", fill=LCD) +
                      shape("rectangle 0,0 179,26", fill="#93b86a") +
                      text(8, 5, "CH 01", MONO, 14, LCD_INK) +
                      text(64, 5, "COPOM", MONO, 14, LCD_INK) +
                      bars +
                      shape("line 0,27 179,27", stroke=LCD_INK, width=2))
        # The label fills the display's middle band, one size for every screen.
        operations += ["-size", "166x100", "-background", "none", "-fill", LCD_INK, "-stroke", "none",
                       "-pointsize", "21", "-font", BOLD, "-gravity", "center", f"caption:{label}",
                       "-gravity", "NorthWest", "-geometry", "+7+34", "-composite"]
        operations += (shape("line 0,140 179,140", stroke=LCD_INK, width=2) +
                       text(8, 146, "▲▼  OK", SANS, 14, LCD_INK) +
                       text(132, 146, page, MONO, 14, LCD_INK))
        draw(screens / file_name, (180, 170), "xc:none", operations)


def main():
    global CONVERT
    CONVERT = find_convert()
    for font in (SANS, BOLD, MONO):
        if not pathlib.Path(font).exists():
            sys.exit(f"font {font} not found: apt-get install fonts-dejavu-core")
    default_folder = pathlib.Path(__file__).resolve().parent.parent / "data" / "corvaneTrell"
    folder = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else default_folder
    assets = folder / "assets"
    make_markers(assets)
    make_widgets(assets)
    make_rg(assets)
    make_cnh(assets)
    radio = assets / "radio"
    make_radio_body(radio)
    make_radio_buttons(radio)
    make_radio_screens(radio)
    print(f"pictures written under {assets}")


if __name__ == "__main__":
    main()
