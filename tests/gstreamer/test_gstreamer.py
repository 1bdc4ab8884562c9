"""The GStreamer plugin zelk in GStreamer's own tools, against zelk render;
the file types in a MIME database of their own; the desktop entry.

Run by ctest with GST_PLUGIN_PATH at the built plugin, GST_REGISTRY in the
build folder, ZELK the zelk tool, ZT_SOURCE_DIR the sources and ZT_BUILD_DIR
the build folder.
"""
import os
import re
import shutil
import struct
import subprocess

import gi
import pytest

gi.require_version("Gst", "1.0")
from gi.repository import Gst  # noqa: E402

Gst.init(None)
ZELK = os.environ["ZELK"]
SOURCE = os.environ["ZT_SOURCE_DIR"]
TIMEOUT = 30  # seconds for any one pipeline: a hang fails, it does not stall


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


def test_seeks_to_the_sample_and_shows_subsongs_as_a_table_of_contents(song):
    player = Player(f"filesrc location={song} ! decodebin ! audio/x-raw,format=S16LE,rate=44100,channels=1 ! "
                    "fakesink name=out signal-handoffs=true sync=false")
    player.pipeline.set_state(Gst.State.PAUSED)
    toc = player.wait(Gst.MessageType.TOC)
    assert toc.type == Gst.MessageType.TOC
    entries = toc.parse_toc()[0].get_entries()
    assert [entry.get_start_stop_times()[1:] for entry in entries] == [(0, 5760000000), (0, 5760000000)]
    assert player.pipeline.get_state(TIMEOUT * Gst.SECOND)[0] == Gst.StateChangeReturn.SUCCESS

    seconds = 2.5
    assert player.pipeline.seek_simple(Gst.Format.TIME, Gst.SeekFlags.FLUSH | Gst.SeekFlags.ACCURATE,
                                       int(seconds * Gst.SECOND))
    player.pipeline.get_state(TIMEOUT * Gst.SECOND)
    player.samples.clear()  # the preroll before the seek
    player.pipeline.set_state(Gst.State.PLAYING)
    ended = player.wait()
    player.stop()
    assert ended.type == Gst.MessageType.EOS, ended.parse_error()
    whole = render(song)
    assert bytes(player.samples) == whole[int(seconds * 44100) * 2:]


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
