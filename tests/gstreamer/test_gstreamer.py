"""The GStreamer plugin zelk in GStreamer's own tools, against zelk render;
the file types in a MIME database of their own; the desktop entry.

Run by ctest with GST_PLUGIN_PATH at the built plugin, GST_REGISTRY in the
build folder, ZELK the zelk tool, ZT_SOURCE_DIR the sources and ZT_BUILD_DIR
the build folder.
"""
import json
import os
import re
import resource
import shutil
import struct
import subprocess
import sys

import gi
import pytest

gi.require_version("Gst", "1.0")
from gi.repository import Gst  # noqa: E402

Gst.init(None)
ZELK = os.environ["ZELK"]
SOURCE = os.environ["ZT_SOURCE_DIR"]
TIMEOUT = 30  # seconds for any one pipeline: a hang fails, it does not stall
PASS = 5.76  # seconds of one pass of example.zsrc
# A seek and the state change after it take milliseconds; a hang never ends.
# Two seconds tells them apart on a machine however busy.
SEEK_SECONDS = 2


def run(*command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=TIMEOUT, **kwargs)


def wav_samples(path):
    """The bytes of a WAV file's data chunk, whatever chunks come before."""
    data = open(path, "rb").read()
    at = 12
    while at + 8 <= len(data):
        chunk, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if chunk == b"data":
            return data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    raise AssertionError(f"{path} has no data chunk")


@pytest.fixture(scope="module")
def song(tmp_path_factory):
    folder = tmp_path_factory.mktemp("gst")
    path = folder / "example.zlk"
    subprocess.run([ZELK, "compile", f"{SOURCE}/assets/songs/example.zsrc", "-o", str(path)], check=True)
    return path


def render(song, *options):
    out = song.parent / f"render{'_'.join(o.lstrip('-') for o in options)}.wav"
    subprocess.run([ZELK, "render", str(song), "-o", str(out), *options], check=True)
    return wav_samples(out)


def launch(song, middle):
    """song through gst-launch-1.0 (filesrc ! MIDDLE ! wavenc): the samples."""
    out = song.parent / "launched.wav"
    result = run("gst-launch-1.0", "-q", "filesrc", f"location={song}", "!", *middle.split(), "!", "wavenc", "!",
                 "filesink", f"location={out}")
    assert result.returncode == 0, result.stdout + result.stderr
    return wav_samples(out)


@pytest.mark.parametrize("middle, options", [
    ("decodebin", []),
    ("decodebin ! audio/x-raw,rate=48000,channels=2", ["--rate", "48000", "--stereo"]),
    ("decodebin ! audio/x-raw,format=F32LE", ["--float"]),
    ("zelkdec current-subsong=1", ["--subsong", "1"]),
    ("zelkdec num-loops=2", ["--loops", "3"]),
])
def test_plays_what_zelk_renders(song, middle, options):
    assert launch(song, middle) == render(song, *options)


def test_discoverer_finds_title_and_one_pass_without_the_extension(song):
    bare = song.parent / "no-extension"
    shutil.copy(song, bare)
    result = run("gst-discoverer-1.0", "-v", str(bare))
    assert result.returncode == 0, result.stdout + result.stderr
    assert "title: Example" in result.stdout
    hours, minutes, seconds = re.search(r"Duration: (\d+):(\d+):([\d.]+)", result.stdout).groups()
    milliseconds = round((int(hours) * 3600 + int(minutes) * 60 + float(seconds)) * 1000)
    one_pass = len(render(song)) // 2 / 44100
    assert milliseconds == round(one_pass * 1000)
    assert re.search(rf"one pass {one_pass:.2f} s", run(ZELK, "info", str(song)).stdout)


class Player:
    """A pipeline whose sink hands each buffer here; runs to the end, an
    error or TIMEOUT."""

    def __init__(self, description):
        self.pipeline = Gst.parse_launch(description)
        self.samples = bytearray()
        self.messages = []
        sink = self.pipeline.get_by_name("out")
        if sink:
            sink.connect("handoff", lambda _sink, buffer, _pad: self.samples.extend(buffer.extract_dup(0, buffer.get_size())))

    def wait(self, *types):
        kinds = Gst.MessageType.ERROR | Gst.MessageType.EOS
        for kind in types:
            kinds |= kind
        message = self.pipeline.get_bus().timed_pop_filtered(TIMEOUT * Gst.SECOND, kinds)
        assert message is not None, "the pipeline neither ended nor failed in time"
        self.messages.append(message)
        return message

    def stop(self):
        self.pipeline.set_state(Gst.State.NULL)


# Seeks to a frame inside a row, to the first frame of a row (row 1 begins
# at 0.12 s) and into a subsong: from there on, the samples are those of a
# render from the start.
@pytest.mark.parametrize("middle, options, seconds", [
    ("decodebin ! audio/x-raw,format=S16LE,rate=44100,channels=1", [], 2.5),
    ("decodebin ! audio/x-raw,format=S16LE,rate=48000,channels=2", ["--rate", "48000", "--stereo"], 0.12),
    ("zelkdec current-subsong=1 ! audio/x-raw,format=S16LE,rate=44100,channels=1", ["--subsong", "1"], 1.0),
])
def test_seeks_to_the_sample_and_shows_subsongs_as_a_table_of_contents(song, middle, options, seconds):
    player = Player(f"filesrc location={song} ! {middle} ! fakesink name=out signal-handoffs=true sync=false")
    player.pipeline.set_state(Gst.State.PAUSED)
    toc = player.wait(Gst.MessageType.TOC)
    assert toc.type == Gst.MessageType.TOC
    entries = toc.parse_toc()[0].get_entries()
    assert [entry.get_start_stop_times()[1:] for entry in entries] == [(0, 5760000000), (0, 5760000000)]
    assert player.pipeline.get_state(TIMEOUT * Gst.SECOND)[0] == Gst.StateChangeReturn.SUCCESS

    assert player.pipeline.seek_simple(Gst.Format.TIME, Gst.SeekFlags.FLUSH | Gst.SeekFlags.ACCURATE,
                                       int(seconds * Gst.SECOND))
    player.pipeline.get_state(TIMEOUT * Gst.SECOND)
    player.samples.clear()  # the preroll before the seek
    player.pipeline.set_state(Gst.State.PLAYING)
    ended = player.wait()
    player.stop()
    assert ended.type == Gst.MessageType.EOS, ended.parse_error()
    whole = render(song, *options)
    rate, channels = (48000, 2) if "--stereo" in options else (44100, 1)
    assert bytes(player.samples) == whole[round(seconds * rate) * 2 * channels:]


def test_a_subsong_chosen_after_playing_starts_as_a_newly_opened_song(song):
    """The subsong chosen once the song has played a while sounds as zelk
    render plays it, the voices' phases and noise as a new song has them."""
    player = Player(f"filesrc location={song} ! zelkdec name=dec ! fakesink name=out signal-handoffs=true sync=false")
    player.pipeline.set_state(Gst.State.PAUSED)
    assert player.pipeline.get_state(TIMEOUT * Gst.SECOND)[0] == Gst.StateChangeReturn.SUCCESS
    player.pipeline.get_by_name("dec").set_property("current-subsong", 1)
    assert player.pipeline.get_state(TIMEOUT * Gst.SECOND)[0] == Gst.StateChangeReturn.SUCCESS
    player.samples.clear()
    player.pipeline.set_state(Gst.State.PLAYING)
    ended = player.wait()
    player.stop()
    assert ended.type == Gst.MessageType.EOS, ended.parse_error()
    assert bytes(player.samples) == render(song, "--subsong", "1")


def rows_posted(player, *seek):
    """The zelk-row messages of the song from the start or from a seek to
    it, to the end: (position, row, stream time, running time)."""
    player.pipeline.set_state(Gst.State.PAUSED)
    assert player.pipeline.get_state(TIMEOUT * Gst.SECOND)[0] == Gst.StateChangeReturn.SUCCESS
    if seek:
        while player.pipeline.get_bus().pop_filtered(Gst.MessageType.ELEMENT):
            pass  # the preroll's
        assert player.pipeline.seek_simple(Gst.Format.TIME, Gst.SeekFlags.FLUSH, seek[0])
    player.pipeline.set_state(Gst.State.PLAYING)
    rows = []
    while player.wait(Gst.MessageType.ELEMENT).type == Gst.MessageType.ELEMENT:
        row = player.messages[-1].get_structure()
        assert row.get_name() == "zelk-row"
        rows.append(tuple(row.get_value(field) for field in ("position", "row", "stream-time", "running-time")))
    player.stop()
    assert player.messages[-1].type == Gst.MessageType.EOS, player.messages[-1].parse_error()
    return rows


def test_posts_every_row_as_it_begins_with_its_time(song):
    """example.zsrc: three positions of 16 rows at 6 ticks (0.12 s) a row.
    After a seek the row playing there comes first, at the seek's time."""
    pipeline = f"filesrc location={song} ! zelkdec post-rows=true ! fakesink sync=false"
    step = 120 * Gst.MSECOND
    assert rows_posted(Player(pipeline)) == [(k // 16, k % 16, k * step, k * step) for k in range(48)]
    seek = 2500 * Gst.MSECOND  # row 20 began at 2.4 s
    after = rows_posted(Player(pipeline), seek)
    assert after[:3] == [(1, 4, seek, 0), (1, 5, 21 * step, 21 * step - seek), (1, 6, 22 * step, 22 * step - seek)]
    assert len(after) == 48 - 20


def test_loops_for_ever_when_asked(song):
    one_pass = len(render(song)) // 2
    player = Player(f"filesrc location={song} ! zelkdec num-loops=-1 ! fakesink name=out signal-handoffs=true "
                    "sync=false")
    player.pipeline.set_state(Gst.State.PLAYING)
    while len(player.samples) < 3 * one_pass * 2:  # three passes and going on
        message = player.pipeline.get_bus().timed_pop_filtered(
            Gst.SECOND // 10, Gst.MessageType.ERROR | Gst.MessageType.EOS)
        assert message is None, "the stream ended"
    player.stop()


def seek_cases(cases):
    """Runs seek_cases.py on cases in a process of its own, where a pipeline
    that hangs cannot stall the tests: one result per case."""
    result = subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "seek_cases.py")],
                            input=json.dumps(cases), capture_output=True, text=True, timeout=len(cases) * TIMEOUT)
    results = [json.loads(line) for line in result.stdout.splitlines()]
    stuck = max(len(results) - 1, 0)
    assert result.returncode == 0, f"case {stuck + 1} of {len(cases)}, {cases[stuck]}: {results[-1:]} {result.stderr}"
    return results


@pytest.mark.parametrize("pipeline", ["playbin3", "playbin", "plain"])
def test_seeks_answer_at_once_and_stay_within_the_song(song, pipeline):
    """Paused and playing, a seek to the start, the middle, the end and past
    it, then another, and a storm of them: each answers within SEEK_SECONDS,
    and the position is where the seek went, or the end."""
    if pipeline == "plain":
        start = {"pipeline": f"filesrc location={song} ! zelkdec ! audioconvert ! fakesink sync=true"}
    else:
        start = {"pipeline": pipeline, "uri": song.as_uri()}
    storm = [PASS + 5, 0.3, PASS, PASS / 2, 10 * PASS] * 20
    cases = [dict(start, state=state, seeks=seeks) for state in ("paused", "playing")
             for seeks in ([0.0, 1.0], [PASS / 2, 1.0], [PASS, 1.0], [PASS + 5, 1.0], storm)]
    for case, result in zip(cases, seek_cases(cases)):
        for target, seek in zip(case["seeks"], result["seeks"]):
            where = f"{pipeline} {case['state']}, seek to {target} s of {case['seeks'][:5]}"
            assert seek["seconds"] < SEEK_SECONDS, where
            expected = min(target, PASS) * Gst.SECOND
            # Playing, the sink's clock moves on from where the seek went, and
            # at the end until the end-of-stream reaches it: on a busy machine,
            # up to a few tenths of a second, where the fault was 5 s and more.
            highest = expected + Gst.MSECOND if case["state"] == "paused" else (PASS + 0.5) * Gst.SECOND
            assert expected - Gst.MSECOND <= seek["position"] <= highest, (where, seek)


def test_a_seek_far_into_an_endless_song_lands_in_the_second_pass(song):
    """Looping for ever, a seek to 10 or 1,000 hours costs no more than one
    in the second pass, and plays what the second pass plays there: every
    later pass repeats it."""
    straight = render(song, "--loops", "3")
    into_pass = 2.5
    bytes_per_second = 44100 * 2
    cases = [{"pipeline": f"filesrc location={song} ! zelkdec num-loops=-1 ! "
                          "audio/x-raw,format=S16LE,rate=44100,channels=1 ! "
                          "fakesink name=out signal-handoffs=true sync=false",
              "state": "paused", "seeks": [hours * 3600 + into_pass], "take": bytes_per_second,
              "out": str(song.parent / f"far{hours}.raw")}
             for hours in (10, 1000)]  # whole passes of 5.76 s, and 2.5 s into the next
    landing = round((PASS + into_pass) * 44100) * 2
    for case, result in zip(cases, seek_cases(cases)):
        seek = result["seeks"][0]
        assert seek["seconds"] < SEEK_SECONDS, case["seeks"]
        assert seek["position"] == case["seeks"][0] * Gst.SECOND
        with open(case["out"], "rb") as heard:
            assert heard.read() == straight[landing:landing + bytes_per_second], case["seeks"]


@pytest.fixture(scope="module")
def costliest(tmp_path_factory):
    """The song that costs the most to measure: 255 subsongs at 350 ticks a
    second, one tick a step and notes on every voice on every step, over
    4,095 positions of 255 steps: no pass comes back within ten minutes."""
    lines = ["song Costliest", "multiplier 7", "steps 255",
             "subsongs " + " ".join(str(16 * k) for k in range(1, 255))]
    for n in range(1, 5):
        lines += [f"instrument {n}", "  volume 64", "  wavelength 3", "  attack 2 64", "  decay 4 40",
                  "  vibrato 1 8 4", "  square 8 56 1", "  filter 10 40 4", "  sequence 1",
                  "    +0 sqr 110", "    +12 saw 210 301", "    +7 tri 600 501"]
    notes = ["C-2", "E-2", "G-2", "C-3", "D#3", "F-3", "A-3", "C-4"]
    for track in range(1, 5):
        lines.append(f"track {track}")
        lines += [f"  {row}: {notes[(row + track) % 8]} {track} {'F01' if row == 0 else 'A21'}" for row in range(255)]
    lines.append("positions")
    lines += [f"  {position}: 1 2+{position % 12} 3 4" for position in range(4095)]
    folder = tmp_path_factory.mktemp("costliest")
    (folder / "costliest.zsrc").write_text("\n".join(lines) + "\n")
    subprocess.run([ZELK, "compile", str(folder / "costliest.zsrc"), "-o", str(folder / "costliest.zlk")], check=True)
    return folder / "costliest.zlk"


def cpu_seconds(command, **kwargs):
    """The processor time command took, which other work on a busy machine
    hardly changes, unlike the time on the clock."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    result = subprocess.run(command, capture_output=True, text=True, timeout=TIMEOUT, **kwargs)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    assert result.returncode == 0, result.stdout + result.stderr
    return after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime, result.stdout


# Measured without a bound, every subsong in full, the discoverer took 22 s of
# processor time on the costliest song and the looping pipeline minutes; with
# the budget they take about 0.4 s and 0.6 s, GStreamer's own start included.
@pytest.mark.parametrize("how, most", [("gst-discoverer-1.0", 1.0), ("a pipeline looping 3 times", 1.5)])
def test_the_costliest_song_opens_at_once(song, costliest, how, most):
    run("gst-discoverer-1.0", str(song))  # GStreamer's registry is up to date before the count
    if how == "gst-discoverer-1.0":
        seconds, output = cpu_seconds(["gst-discoverer-1.0", str(costliest)])
        assert "Duration: 0:10:00.000000000" in output, output  # one pass, cut at ten minutes
    else:
        case = {"pipeline": f"filesrc location={costliest} ! zelkdec num-loops=3 ! fakesink", "state": "paused",
                "seeks": []}
        seconds, _ = cpu_seconds([sys.executable, os.path.join(os.path.dirname(__file__), "seek_cases.py")],
                                 input=json.dumps([case]))
    assert seconds < most, f"{how} took {seconds:.2f} s of processor time to open the song and stop"


def test_playbin3_plays_to_the_end(song):
    result = run("gst-launch-1.0", "-q", "playbin3", f"uri={song.as_uri()}", "audio-sink=fakesink sync=false",
                 "video-sink=fakesink")
    assert result.returncode == 0, result.stdout + result.stderr


@pytest.mark.parametrize("name, make, reason", [
    ("not a song", lambda song: b"This is a text, not a song.\n" * 4, 'no "ZLK" magic at the start'),
    ("cut short", lambda song: song[:100], "the song name is not inside the file"),
    ("too large", lambda song: song + bytes(65536 - len(song)), "exactly 65,536 bytes long"),
    ("empty", lambda song: b"", "no data was received"),
])
def test_bad_files_give_the_reason_on_the_bus(song, name, make, reason):
    bad = song.parent / "bad.zlk"
    bad.write_bytes(make(song.read_bytes()))
    player = Player(f"filesrc location={bad} ! zelkdec ! fakesink")
    player.pipeline.set_state(Gst.State.PLAYING)
    message = player.wait()
    player.stop()
    assert message.type == Gst.MessageType.ERROR, name
    error, debug = message.parse_error()
    assert reason in error.message or reason in (debug or ""), (name, error.message, debug)


def found_songs(*paths):
    """Whether gst-typefind-1.0 finds each file a song (other type finders
    may take a file the song's does not)."""
    result = run("gst-typefind-1.0", *map(str, paths))
    found = dict(line.rsplit(" - ", 1) for line in result.stdout.splitlines() if " - " in line)
    return [found.get(str(path)) == "audio/x-zelk" for path in paths]


def test_the_type_finder_takes_what_the_header_allows(song, tmp_path):
    """The nine songs and a song whose header is sound (cut short, too
    large: zelkdec names the fault) are songs; a file whose header alone
    refuses it is not."""
    songs = []
    for number in range(9):
        songs.append(tmp_path / f"{number}.zlk")
        subprocess.run([ZELK, "compile", f"{SOURCE}/assets/songs/{number}.zsrc", "-o", str(songs[-1])], check=True)
    header = song.read_bytes()
    positions = ((header[6] & 0x0f) << 8) | header[7]  # 12 bits, under 4 of something else
    cases = {
        "cut short": (header[:100], True),
        "too large": (header + bytes(65536 - len(header)), True),
        "not a song": (b"This is a text, not a song.\n" * 4, False),
        "empty": (b"", False),
        "shorter than a header": (header[:13], False),
        "an unknown version": (header[:3] + b"\x02" + header[4:], False),
        "no positions": (header[:6] + bytes([header[6] & 0xf0, 0]) + header[8:], False),
        "a restart beyond the last position": (header[:8] + struct.pack(">H", positions) + header[10:], False),
    }
    for name, (data, _) in cases.items():
        (tmp_path / name).write_bytes(data)
    assert found_songs(*songs) == [True] * 9
    assert dict(zip(cases, found_songs(*(tmp_path / name for name in cases)))) == \
        {name: song for name, (_, song) in cases.items()}


@pytest.mark.parametrize("when, lacking, playing", [("before the song opens", 2, 0), ("while subsong 1 plays", 7, 1)])
def test_a_subsong_the_song_lacks_is_refused_with_a_warning(song, when, lacking, playing):
    player = Player(f"filesrc location={song} ! zelkdec name=dec ! fakesink sync=true")
    dec = player.pipeline.get_by_name("dec")
    if when == "before the song opens":
        dec.set_property("current-subsong", lacking)
    player.pipeline.set_state(Gst.State.PAUSED)
    assert player.pipeline.get_state(TIMEOUT * Gst.SECOND)[0] == Gst.StateChangeReturn.SUCCESS
    if when != "before the song opens":
        dec.set_property("current-subsong", playing)
        dec.set_property("current-subsong", lacking)
    message = player.pipeline.get_bus().pop_filtered(Gst.MessageType.WARNING)
    chosen = dec.get_property("current-subsong")
    player.stop()
    assert message is not None, f"no warning for subsong {lacking} {when}"
    assert message.parse_warning()[0].message == f"The song has no subsong {lacking}, only 0 to 1."
    assert chosen == playing


def test_installed_plugin_is_found(tmp_path):
    prefix = tmp_path / "prefix"
    for component in "library", "gstreamer":
        subprocess.run(["cmake", "--install", os.environ["ZT_BUILD_DIR"], "--component", component, "--prefix",
                        str(prefix)], check=True, capture_output=True, timeout=TIMEOUT)
    plugins = list(prefix.glob("lib*/**/gstreamer-1.0/libgstzelk.so"))
    assert len(plugins) == 1, list(prefix.rglob("*"))
    libraries = next(prefix.glob("lib*/**/libzelk.so.1")).parent
    environment = dict(os.environ, GST_PLUGIN_PATH=str(plugins[0].parent), GST_REGISTRY=str(tmp_path / "registry"),
                       LD_LIBRARY_PATH=str(libraries))
    result = run("gst-inspect-1.0", "zelkdec", env=environment)
    assert result.returncode == 0 and str(plugins[0]) in result.stdout, result.stdout + result.stderr


def test_file_types_and_desktop_entry(song, tmp_path):
    data = tmp_path / "data"
    (data / "mime" / "packages").mkdir(parents=True)
    shutil.copy(f"{SOURCE}/packaging/zelk.xml", data / "mime" / "packages")
    subprocess.run(["update-mime-database", str(data / "mime")], check=True, timeout=TIMEOUT)
    source = tmp_path / "song.zsrc"
    shutil.copy(f"{SOURCE}/assets/songs/example.zsrc", source)
    bare = tmp_path / "bare"  # found by its magic
    shutil.copy(song, bare)
    environment = dict(os.environ, XDG_DATA_HOME=str(data), XDG_DATA_DIRS="/usr/share")
    for path, expected in [(song, "audio/x-zelk"), (bare, "audio/x-zelk"), (source, "text/x-zelk-source")]:
        result = run("gio", "info", "-a", "standard::content-type", str(path), env=environment)
        assert f"standard::content-type: {expected}" in result.stdout, result.stdout + result.stderr

    result = run("desktop-file-validate", f"{SOURCE}/packaging/org.zonatrak.ZelkPlay.desktop")
    assert result.returncode == 0 and not result.stdout, result.stdout + result.stderr
