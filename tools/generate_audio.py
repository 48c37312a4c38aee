#!/usr/bin/env python3
"""Generates the spoken audio of the mod folder and its road list.

Writes, under MOD_FOLDER/assets:
  audios/officer/*.wav   the officer's lines, each with numbered takes (name.wav, name2.wav, ...)
  audios/callouts/*.wav  the dispatcher's callout announcements, with takes, over the radio
  audios/callouts/NAME/  the announcements of the calls written as data files (callouts/*.ini)
  audios/radio/*.wav     background radio chatter between the dispatcher and the patrol cars
  roads/roads.dat        the named streets and their map positions
  roads/audios/*.wav     the officer reporting each street over the radio

Needs the Debian packages espeak-ng (Brazilian Portuguese voice) and sox. Speech is synthesised
with espeak-ng; sox trims the silence, resamples to mono 16-bit and, for everything heard over the
radio, band-limits the voice to a handheld radio's range and lays a little static under it with a
squelch burst before and a roger beep after. A re-run writes the same files.

Usage: tools/generate_audio.py [MOD_FOLDER]   (default: data/corvaneTrell next to this script)
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile

# Close-up speech keeps more of the voice; the radio never carries more than ~3 kHz anyway.
VOICE_RATE = 16000
RADIO_RATE = 8000

OFFICER = "pt-br+m3"
DISPATCHER = "pt-br+f3"
PATROL_VOICES = ("pt-br+m1", "pt-br+m7", "pt-br+Henrique")

# (base file without ".wav", heard over the radio, speaker, takes). The first take becomes
# name.wav, the next ones name2.wav, name3.wav; every line has three takes.
VOICE_GROUPS = [
    ("audios/officer/pull_over_vehicle", False, OFFICER, [
        "Polícia! Encoste o veículo!",
        "Motorista, encoste o carro à direita!",
        "Encosta o carro, agora!"]),
    ("audios/officer/pull_over_ped", False, OFFICER, [
        "Polícia! Parado aí!",
        "Ei, você! Parado, é a polícia!",
        "Parado! Mãos onde eu possa ver!"]),
    ("audios/officer/all_clear", False, OFFICER, [
        "Tudo certo, pode seguir.",
        "Está liberado. Tenha um bom dia.",
        "Pode ir, obrigado pela colaboração."]),
    ("audios/officer/ask_rg", False, OFFICER, [
        "Documento de identidade, por favor.",
        "Me mostre o seu RG, por favor.",
        "Preciso ver a sua identidade."]),
    ("audios/officer/ask_cnh", False, OFFICER, [
        "Carteira de habilitação, por favor.",
        "Me mostre a sua CNH.",
        "Habilitação do condutor, por favor."]),
    ("audios/officer/ask_crlv", False, OFFICER, [
        "Documento do veículo, por favor.",
        "Cadê o documento do carro?",
        "Me passe o documento do veículo."]),
    ("audios/officer/exit_vehicle_hands_up", False, OFFICER, [
        "Desce do carro com as mãos para cima!",
        "Saia do veículo devagar, mãos na cabeça!",
        "Todo mundo pra fora, mãos para o alto!"]),
    ("audios/officer/ask_to_move_vehicle_to_his_right", False, OFFICER, [
        "Encoste mais à direita!",
        "Motorista, encoste o carro à direita e pare.",
        "Puxe o carro para a direita!"]),
    ("audios/officer/put_hands_behind", False, OFFICER, [
        "Mãos para trás!",
        "Coloque as mãos nas costas!",
        "Vira de costas, mãos para trás!"]),
    ("audios/officer/put_hands_on_head", False, OFFICER, [
        "Mãos na cabeça!",
        "Coloca as mãos na cabeça e não se mexe!",
        "Mãos na cabeça, agora!"]),
    ("audios/officer/license_plate_check", True, OFFICER, [
        "COPOM, solicito consulta de placa.",
        "Central, verifica uma placa para mim.",
        "COPOM, consulta de veículo, por favor."]),
    ("audios/officer/request_backup", True, OFFICER, [
        "COPOM, solicito apoio no meu QTH.",
        "Central, preciso de reforço urgente!",
        "Viatura em ocorrência, solicito apoio imediato."]),
    ("audios/officer/request_ambulance", True, OFFICER, [
        "COPOM, solicito uma ambulância no local.",
        "Central, temos um ferido, mande o resgate.",
        "Preciso do resgate no meu QTH."]),
    ("audios/officer/request_tow_truck", True, OFFICER, [
        "COPOM, solicito um guincho para remoção de veículo.",
        "Central, mande um guincho para o meu QTH.",
        "COPOM, preciso de um guincho, veículo parado na via."]),
    ("audios/callouts/atm", True, DISPATCHER, [
        "COPOM informa: roubo a caixa eletrônico em andamento. Viaturas próximas, deslocar.",
        "Atenção, viaturas: assalto a caixa eletrônico em andamento.",
        "COPOM informa: indivíduos armados arrombando um caixa eletrônico."]),
    ("audios/callouts/stolen_car", True, DISPATCHER, [
        "COPOM informa: veículo com queixa de roubo avistado na região.",
        "Atenção, viaturas: carro roubado em circulação, aproximar com cautela.",
        "COPOM informa: localizado veículo com registro de furto. Viaturas próximas, verificar."]),
    ("audios/callouts/drug_dealer", True, DISPATCHER, [
        "COPOM informa: denúncia de tráfico de drogas no local.",
        "Atenção, viaturas: denúncia anônima de ponto de venda de drogas.",
        "COPOM informa: movimentação suspeita de venda de entorpecentes no local."]),
]

# (folder, [(file name, text)]) of the calls shipped as data files: every clip of a folder is a
# take of its announcement.
CALLOUT_FOLDERS = [
    ("audios/callouts/bank_robbery", [
        ("assalto_banco_1.wav", "COPOM informa: assalto a banco em andamento, suspeitos armados com carro de fuga."),
        ("assalto_banco_2.wav", "Atenção, viaturas: roubo a agência bancária, indivíduos armados de fuzil.")]),
    ("audios/callouts/street_fight", [
        ("briga_armada_1.wav", "COPOM informa: briga entre dois homens armados na via pública."),
        ("briga_armada_2.wav", "Atenção, viaturas: dois indivíduos armados brigando na rua, deslocar.")]),
]

# (file name, speaker, text) of the background chatter.
CHATTER = [
    ("copom_qth_27.wav", DISPATCHER, "COPOM para viatura dois sete, informe o seu QTH."),
    ("viatura_27_patrulhamento.wav", PATROL_VOICES[0],
     "Viatura dois sete, em patrulhamento pela área central, sem alteração."),
    ("copom_veiculo_em_fuga.wav", DISPATCHER,
     "Atenção, viaturas: veículo prata em fuga pela avenida principal."),
    ("viatura_41_deslocando.wav", PATROL_VOICES[1], "Viatura quatro um, QSL, deslocando."),
    ("copom_som_alto.wav", DISPATCHER,
     "COPOM informa: reclamação de som alto em área residencial, sem urgência."),
    ("viatura_19_encerrada.wav", PATROL_VOICES[2],
     "Viatura um nove, ocorrência encerrada, retornando ao patrulhamento."),
    ("copom_atencao_saidas.wav", DISPATCHER,
     "Atenção, todas as viaturas: atenção redobrada nas saídas da cidade."),
    ("viatura_33_abordagem.wav", PATROL_VOICES[0],
     "Viatura três três, em abordagem a um veículo suspeito, aguarde."),
    ("copom_qsl_33.wav", DISPATCHER, "Viatura três três, QSL, aguardando informações."),
    ("viatura_52_qrv.wav", PATROL_VOICES[1], "COPOM, viatura cinco dois, QRV para nova ocorrência."),
]

# (clip file, spoken name, x, y): streets at their places on the map, near the police stations
# and across the three cities and the countryside.
ROADS = [
    ("praca_pershing.wav", "Praça Pershing", 1480.0, -1660.0),
    ("avenida_do_comercio.wav", "Avenida do Comércio", 1580.0, -1740.0),
    ("avenida_central.wav", "Avenida Central", 1560.0, -1300.0),
    ("rua_do_mercado.wav", "Rua do Mercado", 1100.0, -1440.0),
    ("avenida_vinewood.wav", "Avenida Vinewood", 860.0, -1150.0),
    ("rua_temple.wav", "Rua Temple", 1200.0, -1080.0),
    ("avenida_rodeo.wav", "Avenida Rodeo", 420.0, -1420.0),
    ("avenida_santa_maria.wav", "Avenida Santa Maria", 380.0, -1820.0),
    ("rua_verona.wav", "Rua Verona", 860.0, -1780.0),
    ("rua_grove.wav", "Rua Grove", 2490.0, -1670.0),
    ("avenida_ganton.wav", "Avenida Ganton", 2340.0, -1690.0),
    ("rua_idlewood.wav", "Rua Idlewood", 2050.0, -1720.0),
    ("avenida_jefferson.wav", "Avenida Jefferson", 2150.0, -1290.0),
    ("avenida_glen_park.wav", "Avenida Glen Park", 1970.0, -1200.0),
    ("rua_east_los_santos.wav", "Rua East Los Santos", 2420.0, -1330.0),
    ("avenida_el_corona.wav", "Avenida El Corona", 1820.0, -2050.0),
    ("rua_willowfield.wav", "Rua Willowfield", 2440.0, -1950.0),
    ("avenida_do_aeroporto.wav", "Avenida do Aeroporto", 1700.0, -2250.0),
    ("avenida_downtown.wav", "Avenida Downtown", -1800.0, 900.0),
    ("rua_chinatown.wav", "Rua Chinatown", -2200.0, 700.0),
    ("rua_doherty.wav", "Rua Doherty", -2070.0, 180.0),
    ("rua_garcia.wav", "Rua Garcia", -2300.0, 100.0),
    ("avenida_juniper_hill.wav", "Avenida Juniper Hill", -2450.0, 650.0),
    ("avenida_calton_heights.wav", "Avenida Calton Heights", -2150.0, 1100.0),
    ("avenida_esplanada.wav", "Avenida Esplanada", -1800.0, 1350.0),
    ("avenida_easter_basin.wav", "Avenida Easter Basin", -1620.0, 150.0),
    ("avenida_the_strip.wav", "Avenida The Strip", 2040.0, 1500.0),
    ("rua_roca_escalante.wav", "Rua Roca Escalante", 2320.0, 2250.0),
    ("avenida_old_venturas.wav", "Avenida Old Venturas", 2450.0, 2050.0),
    ("rua_redsands.wav", "Rua Redsands", 1850.0, 2100.0),
    ("rua_come_a_lot.wav", "Rua Come a Lot", 2150.0, 1100.0),
    ("avenida_creek.wav", "Avenida Creek", 2870.0, 2320.0),
    ("rua_principal_dillimore.wav", "Rua Principal de Dillimore", 660.0, -550.0),
    ("rua_principal_fort_carson.wav", "Rua Principal de Fort Carson", -150.0, 1100.0),
    ("rua_el_quebrados.wav", "Rua de El Quebrados", -1480.0, 2620.0),
    ("rua_angel_pine.wav", "Rua de Angel Pine", -2150.0, -2400.0),
    ("rua_montgomery.wav", "Rua de Montgomery", 1300.0, 250.0),
    ("rua_palomino_creek.wav", "Rua de Palomino Creek", 2350.0, 50.0),
]

# Small changes of pace and pitch between takes, so that repeated lines do not sound cloned.
TAKE_STYLES = [(165, 45), (172, 52), (158, 40)]


def require_tools():
    missing = [tool for tool in ("espeak-ng", "sox", "soxi") if shutil.which(tool) is None]
    if missing:
        sys.exit("missing " + ", ".join(missing) + ": apt-get install espeak-ng sox")


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


def duration(path):
    result = subprocess.run(["soxi", "-D", str(path)], check=True, capture_output=True, text=True)
    return float(result.stdout.strip())


def speak(text, voice, style, path):
    speed, pitch = style
    run("espeak-ng", "-v", voice, "-s", str(speed), "-p", str(pitch), "-w", str(path), text)


# Repeatable noise: the same static on every run.
SOX_OPTIONS = ["-R"]

# Cuts the silence espeak leaves at both ends and leaves a short natural gap instead.
TRIM = ["silence", "1", "0.02", "0.5%", "reverse", "silence", "1", "0.02", "0.5%", "reverse"]


def make_close_voice(raw, out):
    run("sox", *SOX_OPTIONS, str(raw), "-r", str(VOICE_RATE), "-c", "1", "-b", "16", str(out),
        *TRIM, "gain", "-3", "highpass", "80", "norm", "-1", "pad", "0.05", "0.1")


def make_radio_voice(raw, out, work):
    voice = work / "radio_voice.wav"
    run("sox", *SOX_OPTIONS, str(raw), "-r", str(RADIO_RATE), "-c", "1", "-b", "16", str(voice),
        *TRIM, "gain", "-3", "highpass", "350", "lowpass", "3000", "overdrive", "6", "norm", "-4", "pad", "0.1", "0.1")
    static = work / "radio_static.wav"
    run("sox", *SOX_OPTIONS, "-n", "-r", str(RADIO_RATE), "-c", "1", "-b", "16", str(static),
        "synth", f"{duration(voice):.3f}", "whitenoise", "vol", "0.04", "highpass", "400", "lowpass", "3000")
    mixed = work / "radio_mixed.wav"
    run("sox", *SOX_OPTIONS, "-m", str(voice), str(static), str(mixed))
    squelch = work / "radio_squelch.wav"
    run("sox", *SOX_OPTIONS, "-n", "-r", str(RADIO_RATE), "-c", "1", "-b", "16", str(squelch),
        "synth", "0.07", "whitenoise", "vol", "0.25", "lowpass", "3000")
    beep = work / "radio_beep.wav"
    run("sox", *SOX_OPTIONS, "-n", "-r", str(RADIO_RATE), "-c", "1", "-b", "16", str(beep),
        "synth", "0.08", "sine", "1400", "vol", "0.2")
    run("sox", *SOX_OPTIONS, str(squelch), str(mixed), str(beep), str(out), "norm", "-1")


def render(text, voice, style, radio, out, work):
    out.parent.mkdir(parents=True, exist_ok=True)
    raw = work / "speech.wav"
    speak(text, voice, style, raw)
    if radio:
        make_radio_voice(raw, out, work)
    else:
        make_close_voice(raw, out)


def take_path(assets, base, index):
    suffix = "" if index == 0 else str(index + 1)
    return assets / f"{base}{suffix}.wav"


def write_voice_groups(assets, work):
    for base, radio, voice, takes in VOICE_GROUPS:
        for index, text in enumerate(takes):
            render(text, voice, TAKE_STYLES[index % len(TAKE_STYLES)], radio,
                   take_path(assets, base, index), work)
        # A stale take left from an older, longer list would still be found as a variant.
        stale = take_path(assets, base, len(takes))
        if stale.exists():
            stale.unlink()


def write_callout_folders(assets, work):
    for folder_name, clips in CALLOUT_FOLDERS:
        folder = assets / folder_name
        if folder.exists():
            shutil.rmtree(folder)
        for index, (file_name, text) in enumerate(clips):
            render(text, DISPATCHER, TAKE_STYLES[index % len(TAKE_STYLES)], True, folder / file_name, work)


def write_chatter(assets, work):
    folder = assets / "audios" / "radio"
    if folder.exists():
        shutil.rmtree(folder)
    for index, (file_name, voice, text) in enumerate(CHATTER):
        render(text, voice, TAKE_STYLES[index % len(TAKE_STYLES)], True, folder / file_name, work)


def write_roads(assets, work):
    roads = assets / "roads"
    clips = roads / "audios"
    if clips.exists():
        shutil.rmtree(clips)
    lines = [
        "# Streets reported over the radio: clip file name (in roads/audios), x, y on the map.",
        "# Generated by tools/generate_audio.py.",
    ]
    for index, (file_name, spoken, x, y) in enumerate(ROADS):
        render(f"QTH, {spoken}.", OFFICER, TAKE_STYLES[index % len(TAKE_STYLES)], True,
               clips / file_name, work)
        lines.append(f"{file_name},{x:.1f},{y:.1f}")
    (roads / "roads.dat").write_text("\n".join(lines) + "\n", encoding="ascii")


def main():
    require_tools()
    default_folder = pathlib.Path(__file__).resolve().parent.parent / "data" / "corvaneTrell"
    folder = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else default_folder
    assets = folder / "assets"
    with tempfile.TemporaryDirectory(prefix="corvane-audio-") as temporary:
        work = pathlib.Path(temporary)
        write_voice_groups(assets, work)
        write_callout_folders(assets, work)
        write_chatter(assets, work)
        write_roads(assets, work)
    print(f"audio written under {assets}")


if __name__ == "__main__":
    main()
