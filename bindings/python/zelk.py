"""Zelk songs as NumPy arrays, through libzelk (ctypes: nothing to compile).

    import zelk
    with zelk.Song.from_file("song.zlk") as song:
        mono = song.render()                      # one pass, int16, shape (frames,)
        song.configure(channels=2, rate=48000, passes=2)
        song.select_subsong(0)
        stereo = song.render(dtype="float32")     # shape (frames, 2)
        song.positions[0].track, song.row(0, 0)   # the order list and the track rows
        song.jump(2, 16)                          # position 2, row 16
        song.replace(open("song.zlk", "rb").read())  # the next version, from where it stands
        song.stop(); song.audition(0, 37, 1)       # note 37 of instrument 1 on voice 0, alone
        song.release(0)                           # and let go
        song.restart(); song.seek_frame(48000)    # as newly opened; then a second in, as rendered
        song.loop_position(2); song.jump(2)       # position 2 over and over
        song.render(4096); song.row_starts        # the rows that began in those frames
    zelk.probe(open("song.zlk", "rb").read(zelk.PROBE_SIZE))  # would the loader take it?

The library is found through the ZELK_LIBRARY environment variable (a path),
else as the installed libzelk.

Every argument is checked against the library's range before the call: one
outside raises ValueError naming the argument and its range.  Numbers are
taken as the C interface takes them, as integers only: a str, a float or a
bool raises TypeError.  A Song may be used from several threads: each call
holds the song's lock for its duration (the library itself forbids sharing a
handle), so calls on one song take turns, and close() during a render waits
until the render is done.
"""
import ctypes
import ctypes.util
import operator
import os
import threading
from collections import namedtuple

import numpy as np

__all__ = ["Song", "ZelkError", "Info", "Length", "Pass", "Playback", "Voice", "Position", "Row", "RowStart",
           "probe", "version"]

WAVEFORM_LENGTH = 640
PROBE_SIZE = 14  # the most bytes probe reads
_MAX_ROW_STARTS = 1024  # the most one render call of the library notes
# Frames per call of the library: few enough that the rows one call notes
# always fit (the fastest song begins a row every 22 frames at 8,000 Hz).
_CHUNK_FRAMES = 16384
_LONG_LONG_MAX = 2**63 - 1
# The work Song.measure is allowed by default: a few seconds, at least 47
# passes that each run into the ten-minute cap.
MEASURE_TICK_BUDGET = 10_000_000


class ZelkError(Exception):
    """A song was refused or the library reported an error."""


class _Info(ctypes.Structure):
    _fields_ = [(name, ctypes.c_int) for name in (
        "format_version", "ticks_per_second", "position_count", "restart_position",
        "track_count", "track_length", "instrument_count", "subsong_count")]


class _Length(ctypes.Structure):
    _fields_ = [("ticks", ctypes.c_longlong), ("seconds", ctypes.c_double),
                ("frames", ctypes.c_longlong), ("loops", ctypes.c_int)]


class _Playback(ctypes.Structure):
    _fields_ = [(name, ctypes.c_int) for name in ("subsong", "position", "row", "speed", "passes", "ended")]


class _Position(ctypes.Structure):
    _fields_ = [("track", ctypes.c_int * 4), ("transpose", ctypes.c_int * 4)]


class _Row(ctypes.Structure):
    _fields_ = [(name, ctypes.c_int) for name in ("note", "instrument", "command", "parameter")]


class _Pass(ctypes.Structure):
    _fields_ = [("ticks", ctypes.c_longlong), ("seconds", ctypes.c_double), ("ended", ctypes.c_int)]


class _RowStart(ctypes.Structure):
    _fields_ = [(name, ctypes.c_int) for name in ("frame", "position", "row")]


class _Voice(ctypes.Structure):
    _fields_ = [(name, ctypes.c_int) for name in ("instrument", "note", "volume", "period", "waveform")] + [
        ("samples", ctypes.c_byte * WAVEFORM_LENGTH)]


Info = namedtuple("Info", [name for name, _ in _Info._fields_])
Length = namedtuple("Length", ["ticks", "seconds", "frames", "loops"])
Pass = namedtuple("Pass", ["ticks", "seconds", "ended"])
Playback = namedtuple("Playback", [name for name, _ in _Playback._fields_])
Voice = namedtuple("Voice", ["instrument", "note", "volume", "period", "waveform", "samples"])
Position = namedtuple("Position", ["track", "transpose"])  # four voices each
Row = namedtuple("Row", [name for name, _ in _Row._fields_])
RowStart = namedtuple("RowStart", ["frame", "position", "row"])  # frame counted from the render's first


def _load_library():
    path = os.environ.get("ZELK_LIBRARY") or ctypes.util.find_library("zelk") or "libzelk.so.1"
    lib = ctypes.CDLL(path)
    song_p = ctypes.c_void_p
    signatures = {
        "zelk_version": (ctypes.c_char_p, []),
        "zelk_error_text": (ctypes.c_char_p, [ctypes.c_int]),
        "zelk_open": (song_p, [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p, ctypes.c_size_t]),
        "zelk_close": (None, [song_p]),
        "zelk_set_sample_rate": (ctypes.c_int, [song_p, ctypes.c_int]),
        "zelk_set_channels": (ctypes.c_int, [song_p, ctypes.c_int]),
        "zelk_set_separation": (ctypes.c_int, [song_p, ctypes.c_int]),
        "zelk_set_interpolation": (ctypes.c_int, [song_p, ctypes.c_int]),
        "zelk_set_mute_mask": (ctypes.c_int, [song_p, ctypes.c_uint]),
        "zelk_set_passes": (ctypes.c_int, [song_p, ctypes.c_int]),
        "zelk_select_subsong": (ctypes.c_int, [song_p, ctypes.c_int]),
        "zelk_seek_position": (ctypes.c_int, [song_p, ctypes.c_int]),
        "zelk_render_s16": (ctypes.c_int, [song_p, ctypes.c_void_p, ctypes.c_int]),
        "zelk_render_f32": (ctypes.c_int, [song_p, ctypes.c_void_p, ctypes.c_int]),
        "zelk_get_info": (ctypes.c_int, [song_p, ctypes.POINTER(_Info)]),
        "zelk_song_name": (ctypes.c_char_p, [song_p]),
        "zelk_instrument_name": (ctypes.c_char_p, [song_p, ctypes.c_int]),
        "zelk_subsong_start": (ctypes.c_int, [song_p, ctypes.c_int]),
        "zelk_measure": (ctypes.c_int, [song_p, ctypes.c_int, ctypes.c_int, ctypes.POINTER(_Length)]),
        "zelk_measure_within": (ctypes.c_int, [song_p, ctypes.c_int, ctypes.c_int, ctypes.c_longlong,
                                               ctypes.POINTER(_Length)]),
        "zelk_get_playback": (ctypes.c_int, [song_p, ctypes.POINTER(_Playback)]),
        "zelk_get_voice": (ctypes.c_int, [song_p, ctypes.c_int, ctypes.POINTER(_Voice)]),
        "zelk_jump": (ctypes.c_int, [song_p, ctypes.c_int, ctypes.c_int]),
        "zelk_replace": (ctypes.c_int, [song_p, ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p, ctypes.c_size_t]),
        "zelk_get_position": (ctypes.c_int, [song_p, ctypes.c_int, ctypes.POINTER(_Position)]),
        "zelk_get_row": (ctypes.c_int, [song_p, ctypes.c_int, ctypes.c_int, ctypes.POINTER(_Row)]),
        "zelk_stop": (ctypes.c_int, [song_p]),
        "zelk_audition": (ctypes.c_int, [song_p, ctypes.c_int, ctypes.c_int, ctypes.c_int]),
        "zelk_release": (ctypes.c_int, [song_p, ctypes.c_int]),
        "zelk_measure_subsongs": (ctypes.c_int, [song_p, ctypes.c_longlong, ctypes.POINTER(_Pass), ctypes.c_int]),
        "zelk_probe": (ctypes.c_int, [ctypes.c_char_p, ctypes.c_size_t]),
        "zelk_restart": (ctypes.c_int, [song_p, ctypes.c_int]),
        "zelk_seek_frame": (ctypes.c_longlong, [song_p, ctypes.c_longlong]),
        "zelk_set_position_loop": (ctypes.c_int, [song_p, ctypes.c_int]),
        "zelk_get_row_starts": (ctypes.c_int, [song_p, ctypes.POINTER(_RowStart), ctypes.c_int]),
        "zelk_measure_from": (ctypes.c_int, [song_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_longlong,
                                             ctypes.POINTER(_Length)]),
    }
    for name, (result, arguments) in signatures.items():
        function = getattr(lib, name)
        function.restype = result
        function.argtypes = arguments
    return lib


_lib = _load_library()


def version():
    """The library's version, such as "1.3.0"."""
    return _lib.zelk_version().decode()


def probe(data):
    """Whether the loader would take a file that starts with these bytes, as
    far as its header tells (the first PROBE_SIZE bytes are all it reads):
    for telling a song from other files cheaply.  Song() may still refuse
    the rest of the file."""
    data = bytes(data)
    return _lib.zelk_probe(data, len(data)) == 0


def _check(result):
    if result < 0:
        raise ZelkError(_lib.zelk_error_text(result).decode())
    return result


def _whole(name, value, low, high):
    """value as an int within low..high.  Only integers are taken, as the C
    interface takes them (TypeError for a str, a float or a bool), and the
    range is checked here (ValueError): the library takes C ints, which would
    silently wrap what is wider."""
    if isinstance(value, bool) or not hasattr(value, "__index__"):
        raise TypeError("%s must be an integer %d..%d, not %r (a %s)" % (name, low, high, value, type(value).__name__))
    value = operator.index(value)
    if not low <= value <= high:
        raise ValueError("%s must be %d..%d, not %d" % (name, low, high, value))
    return value


def _text(raw):
    # Names are 8-bit texts of the song.
    return raw.decode("latin-1")


class Song:
    """One song with its own playback; the library keeps a copy of the bytes."""

    # A construction that fails before opening leaves this for close().
    _handle = None

    def __init__(self, data, **settings):
        self._lock = threading.RLock()
        data = bytes(data)
        error = ctypes.create_string_buffer(256)
        handle = _lib.zelk_open(data, len(data), error, len(error))
        if not handle:
            raise ZelkError(_text(error.value))
        self._handle = handle
        self._channels = 1
        self._passes = 1
        self._stopped = False
        self._row_starts = []
        try:
            self.configure(**settings)
        except BaseException:
            self.close()
            raise

    @classmethod
    def from_file(cls, path, **settings):
        with open(path, "rb") as file:
            return cls(file.read(), **settings)

    def close(self):
        """Frees the song; waits for a call on another thread to finish."""
        if self._handle is None:
            return
        with self._lock:
            if self._handle:
                _lib.zelk_close(self._handle)
                self._handle = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        self.close()

    def _song(self):
        # Called with the lock held, which keeps the handle open until released.
        if not self._handle:
            raise ZelkError("the song is closed")
        return self._handle

    def configure(self, rate=None, channels=None, separation=None, interpolation=None, mute=None, passes=None):
        """Sets the output: rate in Hz (8000..192000), channels 1 or 2,
        separation 0..100 (stereo), interpolation on or off, mute as a set of
        voices 0..3 or a bit mask, passes (0 loops for ever)."""
        # Everything is checked before anything changes: a configure that
        # fails changes nothing.
        if rate is not None:
            rate = _whole("rate", rate, 8000, 192000)
        if channels is not None:
            channels = _whole("channels", channels, 1, 2)
        if separation is not None:
            separation = _whole("separation", separation, 0, 100)
        if mute is not None:
            if hasattr(mute, "__index__"):
                mute = _whole("mute", mute, 0, 15)
            else:
                voices = {_whole("mute voice", voice, 0, 3) for voice in mute}
                mute = sum(1 << voice for voice in voices)
        if passes is not None:
            passes = _whole("passes", passes, 0, 65535)
        with self._lock:
            song = self._song()
            if rate is not None:
                _check(_lib.zelk_set_sample_rate(song, rate))
            if channels is not None:
                _check(_lib.zelk_set_channels(song, channels))
                self._channels = channels
            if separation is not None:
                _check(_lib.zelk_set_separation(song, separation))
            if interpolation is not None:
                _check(_lib.zelk_set_interpolation(song, 1 if interpolation else 0))
            if mute is not None:
                _check(_lib.zelk_set_mute_mask(song, mute))
            if passes is not None:
                _check(_lib.zelk_set_passes(song, passes))
                self._passes = passes

    def _count(self, field):
        info = _Info()
        _check(_lib.zelk_get_info(self._song(), ctypes.byref(info)))
        return getattr(info, field)

    def _index(self, name, value, field):
        """value checked against 0 .. the song's count in field - 1."""
        return _whole(name, value, 0, max(self._count(field) - 1, 0))

    def select_subsong(self, subsong):
        """Starts a subsong from its beginning; the voices' phases carry on
        from what played before, as the music disk plays a switched-to song
        (restart starts it as newly opened)."""
        with self._lock:
            _check(_lib.zelk_select_subsong(self._song(), self._index("subsong", subsong, "subsong_count")))
            self._stopped = False

    def seek(self, position):
        """Starts the current subsong afresh at a position of the order list."""
        with self._lock:
            _check(_lib.zelk_seek_position(self._song(), self._index("position", position, "position_count")))
            self._stopped = False

    def restart(self, subsong=0):
        """Starts a subsong exactly as a newly opened song would, without
        reading the bytes again: what renders from here is sample for sample
        what a new Song with the same settings renders."""
        with self._lock:
            _check(_lib.zelk_restart(self._song(), self._index("subsong", subsong, "subsong_count")))
            self._stopped = False

    def seek_frame(self, frame):
        """Moves to a frame of the current subsong, counted from its start at
        the current rate, as rendering up to it would but at a fraction of
        the work; returns the frame reached (earlier where the last pass
        asked for ends first)."""
        frame = _whole("frame", frame, 0, _LONG_LONG_MAX)
        with self._lock:
            reached = _check(_lib.zelk_seek_frame(self._song(), frame))
            self._stopped = False
        return reached

    def loop_position(self, position):
        """Plays a position over and over, as a tracker plays a pattern, from
        the next position change on (jump there to start it at once); None
        ends the loop."""
        with self._lock:
            position = -1 if position is None else self._index("position", position, "position_count")
            _check(_lib.zelk_set_position_loop(self._song(), position))

    def jump(self, position, row=0):
        """Goes on at the row of the position; the voices and the speed carry on."""
        with self._lock:
            position = self._index("position", position, "position_count")
            row = self._index("row", row, "track_length")
            _check(_lib.zelk_jump(self._song(), position, row))
            self._stopped = False

    def replace(self, data):
        """Plays another version of the song (bytes) from where this one
        stands; on refusal raises ZelkError and the old version plays on."""
        data = bytes(data)
        error = ctypes.create_string_buffer(256)
        with self._lock:
            if _lib.zelk_replace(self._song(), data, len(data), error, len(error)) < 0:
                raise ZelkError(_text(error.value))

    def stop(self):
        """Stands the song still and silences it; render then gives any number
        of frames, silent but for auditioned notes.  select_subsong, seek and
        jump start it again."""
        with self._lock:
            _check(_lib.zelk_stop(self._song()))
            self._stopped = True

    def audition(self, voice, note, instrument):
        """Plays note 1..60 of instrument 1.. on voice 0..3 at once, as a row
        of the voice's track holding them would start it, playing or stopped."""
        voice = _whole("voice", voice, 0, 3)
        note = _whole("note", note, 1, 60)
        with self._lock:
            instrument = _whole("instrument", instrument, 1, max(self._count("instrument_count"), 1))
            _check(_lib.zelk_audition(self._song(), voice, note, instrument))

    def release(self, voice):
        """Lets the note on voice 0..3 go: the instrument's release, then silence."""
        voice = _whole("voice", voice, 0, 3)
        with self._lock:
            _check(_lib.zelk_release(self._song(), voice))

    def render(self, frames=None, dtype=np.int16):
        """Renders up to frames frames (all that is left of the passes when
        None) as an array of int16 or float32: shape (frames,) in mono,
        (frames, 2) in stereo; row_starts then tells the rows that began in
        them.  Renders in chunks, so Ctrl+C stops a long one."""
        dtype = np.dtype(dtype)
        if dtype == np.int16:
            render = _lib.zelk_render_s16
        elif dtype == np.float32:
            render = _lib.zelk_render_f32
        else:
            raise ValueError("dtype must be int16 or float32")
        if frames is not None:
            frames = _whole("frames", frames, 0, _LONG_LONG_MAX)
        with self._lock:
            if frames is None and (self._passes == 0 or self._stopped):
                raise ValueError("the song loops for ever or is stopped: give frames")
            song = self._song()
            channels = self._channels
            chunks = []
            self._row_starts = []
            starts = (_RowStart * _MAX_ROW_STARTS)()
            done = 0
            left = frames
            while left is None or left > 0:
                want = _CHUNK_FRAMES if left is None else min(left, _CHUNK_FRAMES)
                chunk = np.empty((want, channels), dtype=dtype)
                got = _check(render(song, chunk.ctypes.data, want))
                chunks.append(chunk[:got])
                count = _check(_lib.zelk_get_row_starts(song, starts, _MAX_ROW_STARTS))
                self._row_starts += [RowStart(done + s.frame, s.position, s.row) for s in starts[:count]]
                done += got
                if left is not None:
                    left -= got
                if got < want:
                    break
        samples = np.concatenate(chunks) if chunks else np.empty((0, channels), dtype=dtype)
        return samples[:, 0].copy() if channels == 1 else samples

    @property
    def row_starts(self):
        """The rows that began to sound in the frames the last render gave,
        in order: RowStart(frame, position, row), frame counted from that
        render's first.  After seek_frame the first is the row playing there,
        at frame 0."""
        with self._lock:
            return list(self._row_starts)

    @property
    def name(self):
        with self._lock:
            return _text(_lib.zelk_song_name(self._song()))

    @property
    def info(self):
        info = _Info()
        with self._lock:
            _check(_lib.zelk_get_info(self._song(), ctypes.byref(info)))
        return Info(*(getattr(info, name) for name in Info._fields))

    @property
    def instruments(self):
        """Names of instruments 1, 2, ... in order."""
        with self._lock:
            count = self._count("instrument_count")
            return [_text(_lib.zelk_instrument_name(self._song(), n)) for n in range(1, count + 1)]

    @property
    def positions(self):
        """The order list: what each voice plays at each position."""
        entries = []
        with self._lock:
            for n in range(self._count("position_count")):
                entry = _Position()
                _check(_lib.zelk_get_position(self._song(), n, ctypes.byref(entry)))
                entries.append(Position(tuple(entry.track), tuple(entry.transpose)))
        return entries

    def row(self, track, row):
        """A row of a track as stored, before any transpose."""
        stored = _Row()
        with self._lock:
            track = self._index("track", track, "track_count")
            row = self._index("row", row, "track_length")
            _check(_lib.zelk_get_row(self._song(), track, row, ctypes.byref(stored)))
        return Row(*(getattr(stored, name) for name in Row._fields))

    def subsong_start(self, subsong):
        with self._lock:
            return _check(_lib.zelk_subsong_start(self._song(), self._index("subsong", subsong, "subsong_count")))

    def measure(self, subsong=0, passes=1, tick_budget=MEASURE_TICK_BUDGET):
        """The length of passes passes of a subsong from its start, measured
        within tick_budget ticks of work (a few seconds by default; a pass
        may last ten minutes of song).  Raises ZelkError, saying how far it
        got, when the budget runs out first."""
        passes = _whole("passes", passes, 1, 65535)
        tick_budget = _whole("tick_budget", tick_budget, 0, _LONG_LONG_MAX)
        length = _Length()
        with self._lock:
            subsong = self._index("subsong", subsong, "subsong_count")
            whole = _check(_lib.zelk_measure_within(self._song(), subsong, passes, tick_budget, ctypes.byref(length)))
        if whole < passes:
            raise ZelkError("measured %d of %d passes (%d ticks) before the budget of %d ticks ran out"
                            % (whole, passes, length.ticks, tick_budget))
        return Length(length.ticks, length.seconds, length.frames, bool(length.loops))

    def measure_from(self, position, row=0, passes=1, tick_budget=MEASURE_TICK_BUDGET):
        """measure, from a row of a position instead of a subsong's start:
        what restart() and jump(position, row) then render."""
        passes = _whole("passes", passes, 1, 65535)
        tick_budget = _whole("tick_budget", tick_budget, 0, _LONG_LONG_MAX)
        length = _Length()
        with self._lock:
            position = self._index("position", position, "position_count")
            row = self._index("row", row, "track_length")
            whole = _check(_lib.zelk_measure_from(self._song(), position, row, passes, tick_budget,
                                                  ctypes.byref(length)))
        if whole < passes:
            raise ZelkError("measured %d of %d passes (%d ticks) before the budget of %d ticks ran out"
                            % (whole, passes, length.ticks, tick_budget))
        return Length(length.ticks, length.seconds, length.frames, bool(length.loops))

    def measure_subsongs(self, tick_budget=600000):
        """One pass of each subsong, all of them within tick_budget ticks of
        work: a Pass per subsong, ended False where its share ran out first."""
        tick_budget = _whole("tick_budget", tick_budget, 0, _LONG_LONG_MAX)
        with self._lock:
            count = self._count("subsong_count")
            passes = (_Pass * count)()
            filled = _check(_lib.zelk_measure_subsongs(self._song(), tick_budget, passes, count))
        return [Pass(p.ticks, p.seconds, bool(p.ended)) for p in passes[:filled]]

    def playback(self):
        playback = _Playback()
        with self._lock:
            _check(_lib.zelk_get_playback(self._song(), ctypes.byref(playback)))
        return Playback(*(getattr(playback, name) for name in Playback._fields))

    def voice(self, voice):
        voice = _whole("voice", voice, 0, 3)
        state = _Voice()
        with self._lock:
            _check(_lib.zelk_get_voice(self._song(), voice, ctypes.byref(state)))
        samples = np.frombuffer(bytes(state.samples), dtype=np.int8).copy()
        return Voice(state.instrument, state.note, state.volume, state.period, state.waveform, samples)
