"""The Python module over libzelk: renders as NumPy arrays that agree with
the library's own outputs, settings, read-outs, restarts, seeks, loops and
rows heard, and errors."""
import gc
import os
import sys
import threading

import numpy as np
import pytest

import zelk

SONGS = os.environ.get("ZT_SONG_DIR", "")


def song_path(k):
    path = os.path.join(SONGS, "%d.zlk" % k)
    if not os.path.exists(path):
        pytest.skip("the compiled songs are not at ZT_SONG_DIR")
    return path


def test_one_pass_as_int16_matches_the_measured_length():
    with zelk.Song.from_file(song_path(1)) as song:
        samples = song.render()
        length = song.measure()
        assert samples.dtype == np.int16
        assert samples.shape == (length.frames,)
        assert length.loops
        assert abs(length.seconds - length.frames / 44100) < 0.04
        assert song.playback().ended == 1
        assert len(song.render(1000)) == 0


def test_stereo_float_and_separation():
    with zelk.Song.from_file(song_path(2), passes=0) as song:
        mono = song.render(44100)
    with zelk.Song.from_file(song_path(2), passes=0, channels=2, separation=0) as song:
        stereo = song.render(44100, dtype="float32")
    assert stereo.shape == (44100, 2)
    assert stereo.dtype == np.float32
    assert np.array_equal(stereo[:, 0], stereo[:, 1])
    unclipped = (mono > -32768) & (mono < 32767)
    assert np.array_equal(stereo[unclipped, 0] * 32768, mono[unclipped].astype(np.float32))


def test_muted_voices_sum_to_the_mix():
    with zelk.Song.from_file(song_path(3), passes=0) as song:
        mix = song.render(5 * 44100).astype(np.int32)
    stems = []
    for voice in range(4):
        with zelk.Song.from_file(song_path(3), passes=0, mute={0, 1, 2, 3} - {voice}) as song:
            stems.append(song.render(5 * 44100).astype(np.int32))
    unclipped = (mix > -32768) & (mix < 32767)
    assert np.array_equal(sum(stems)[unclipped], mix[unclipped])


def test_other_rates_last_as_long():
    with zelk.Song.from_file(song_path(4)) as song:
        at44 = song.measure().frames / 44100
        song.configure(rate=22050)
        assert song.measure().frames / 22050 == at44
        assert len(song.render()) == song.measure().frames


def test_read_outs():
    with zelk.Song.from_file(song_path(1)) as song:
        info = song.info
        assert info.subsong_count >= 1
        assert len(song.instruments) == info.instrument_count
        assert isinstance(song.name, str)
        song.render(10 * 44100)
        playback = song.playback()
        assert 0 <= playback.position < info.position_count
        assert playback.speed > 0
        voices = [song.voice(n) for n in range(4)]
        assert any(v.volume > 0 for v in voices)
        assert all(v.samples.shape == (640,) for v in voices)
        song.seek(info.position_count - 1)
        assert song.playback().position == info.position_count - 1


def test_order_list_rows_jump_and_replace():
    data = open(song_path(5), "rb").read()
    with zelk.Song(data, passes=0) as song, zelk.Song(data, passes=0) as plain:
        info = song.info
        positions = song.positions
        assert len(positions) == info.position_count
        assert all(0 <= t < info.track_count for p in positions for t in p.track)
        rows = [song.row(t, r) for t in range(info.track_count) for r in range(info.track_length)]
        assert any(r.note for r in rows)
        assert all(0 <= r.command <= 15 and 0 <= r.instrument <= info.instrument_count for r in rows)
        # The same version put in place plays on without a seam.
        first = song.render(30000)
        song.replace(data)
        assert np.array_equal(np.concatenate([first, song.render(30000)]), plain.render(60000))
        with pytest.raises(zelk.ZelkError, match="not a playable song"):
            song.replace(b"ZLK\x07" + bytes(100))
        assert np.array_equal(song.render(20000), plain.render(20000))
        song.jump(info.position_count - 1, 1)
        song.render(1)
        playback = song.playback()
        assert (playback.position, playback.row) == (info.position_count - 1, 1)
        with pytest.raises(ValueError):
            song.row(info.track_count, 0)
        with pytest.raises(ValueError):
            song.jump(info.position_count, 0)


def test_audition_on_a_stopped_song_and_its_release():
    with zelk.Song.from_file(song_path(1)) as song:
        song.stop()
        assert not song.render(44100).any()
        song.audition(0, 37, 1)
        assert song.render(44100).any()
        assert song.voice(0).instrument == 1
        song.release(0)
        # The longest release is 255 ticks; then silence for as long as asked.
        assert not song.render(10 * 44100)[-44100:].any()
        assert song.voice(0).instrument == 0
        with pytest.raises(ValueError):
            song.render()
        for voice, note, instrument in ((4, 37, 1), (0, 61, 1), (0, 37, song.info.instrument_count + 1)):
            with pytest.raises(ValueError):
                song.audition(voice, note, instrument)
        song.jump(0)
        assert len(song.render()) > 0


def test_audition_while_playing_leaves_the_other_voices_alone():
    with zelk.Song.from_file(song_path(2), passes=0, mute={0}) as song, \
            zelk.Song.from_file(song_path(2), passes=0, mute={0}) as plain:
        first = song.render(20000)
        song.audition(0, 30, 1)
        assert np.array_equal(np.concatenate([first, song.render(40000)]), plain.render(60000))


def test_subsongs_measured_within_a_budget():
    with zelk.Song.from_file(song_path(1)) as song:
        whole = song.measure_subsongs()
        assert len(whole) == song.info.subsong_count
        assert whole[0].ended and whole[0].ticks == song.measure().ticks
        assert not any(p.ended for p in song.measure_subsongs(0))


def test_refused_bytes_and_bad_arguments_raise():
    with pytest.raises(zelk.ZelkError, match="not a playable song"):
        zelk.Song(b"ZLK\x07" + bytes(100))
    with zelk.Song.from_file(song_path(1)) as song:
        with pytest.raises(ValueError):
            song.select_subsong(song.info.subsong_count)
        with pytest.raises(ValueError):
            song.render(dtype="int32")
        song.configure(passes=0)
        with pytest.raises(ValueError):
            song.render()
    assert zelk.version() == "1.3.0"


# Values wider than the library's C ints would wrap (2**32 + 1 reaching it as
# 1): every one is refused by name and range, and a refused configure leaves
# every setting as it was.
@pytest.mark.parametrize("call, name", [
    (lambda s: s.configure(rate=2**32 + 44100), "rate must be 8000..192000"),
    (lambda s: s.configure(rate=48000, channels=3), "channels must be 1..2"),
    (lambda s: s.configure(rate=48000, channels=2**32 + 2), "channels must be 1..2"),
    (lambda s: s.configure(rate=48000, separation=101), "separation must be 0..100"),
    (lambda s: s.configure(rate=48000, mute=2**32 + 1), "mute must be 0..15"),
    (lambda s: s.configure(rate=48000, mute={4}), "mute voice must be 0..3"),
    (lambda s: s.configure(rate=48000, passes=2**32), "passes must be 0..65535"),
    (lambda s: s.configure(rate=48000, passes=-1), "passes must be 0..65535"),
    (lambda s: s.row(2**32, 0), "track must be 0.."),
    (lambda s: s.row(0, 2**32), "row must be 0.."),
    (lambda s: s.voice(2**32), "voice must be 0..3"),
    (lambda s: s.audition(0, 2**32 + 37, 1), "note must be 1..60"),
    (lambda s: s.jump(2**32), "position must be 0.."),
    (lambda s: s.select_subsong(2**32), "subsong must be 0.."),
    (lambda s: s.measure(passes=2**32 + 1), "passes must be 1..65535"),
    (lambda s: s.render(2**64), "frames must be 0.."),
    (lambda s: s.measure_subsongs(2**64), "tick_budget must be 0.."),
])
def test_arguments_outside_the_library_range_raise_and_change_nothing(call, name):
    with zelk.Song.from_file(song_path(1)) as song:
        before = song.measure()
        with pytest.raises(ValueError, match=name):
            call(song)
        assert song.measure() == before
        assert song.render().shape == (before.frames,)


# Numbers are integers only, as the C interface takes them: a str, a float or
# a bool is refused by name, saying so, and changes nothing.
@pytest.mark.parametrize("call", [
    lambda s: s.configure(rate="48000"),
    lambda s: s.configure(rate=48000.0),
    lambda s: s.configure(rate=48000, channels=True),
    lambda s: s.configure(rate=48000, mute={0.0}),
    lambda s: s.jump("1"),
    lambda s: s.seek_frame(1.5),
    lambda s: s.render(frames=100.0),
    lambda s: s.measure(passes="2"),
])
def test_numbers_must_be_integers(call):
    with zelk.Song.from_file(song_path(1)) as song:
        before = song.measure()
        with pytest.raises(TypeError, match="must be an integer"):
            call(song)
        assert song.render().shape == (before.frames,)


def test_restart_is_a_newly_opened_song_and_seek_frame_a_render_from_the_start():
    data = open(song_path(0), "rb").read()
    with zelk.Song(data, passes=0, rate=48000) as song, zelk.Song(data, passes=0, rate=48000) as fresh:
        straight = fresh.render(10 * 48000)
        song.render(12345)
        song.audition(1, 30, 1)
        song.replace(open(song_path(2), "rb").read())
        song.render(777)
        song.replace(data)
        song.restart()
        assert np.array_equal(song.render(3 * 48000), straight[:3 * 48000])
        for frame in (0, 1, 48000 * 2 // 50, 7 * 48000 + 13):
            assert song.seek_frame(frame) == frame
            assert np.array_equal(song.render(48000), straight[frame:frame + 48000])
            assert song.row_starts[0].frame == 0
    with zelk.Song(data) as song:
        end = song.measure().frames
        assert song.seek_frame(end + 1000) == end
        assert len(song.render(100)) == 0


def test_loop_position_plays_one_position_and_row_starts_tell_it():
    with zelk.Song.from_file(song_path(3), passes=0) as song:
        info = song.info
        song.loop_position(4)
        song.jump(4)
        song.render(40 * 44100)
        rows = song.row_starts
        assert {r.position for r in rows} == {4}
        assert [r.row for r in rows[:info.track_length]] == list(range(info.track_length))
        assert all(a.frame < b.frame for a, b in zip(rows, rows[1:]))
        assert song.playback().passes >= 2
        song.loop_position(None)
        song.render(30 * 44100)
        assert {r.position for r in song.row_starts} - {4}
        with pytest.raises(ValueError, match="position must be 0.."):
            song.loop_position(info.position_count)


def test_measure_from_counts_what_a_render_from_the_row_gives():
    with zelk.Song.from_file(song_path(1)) as song:
        length = song.measure_from(3, 16)
        song.restart()
        song.jump(3, 16)
        assert len(song.render()) == length.frames
        with pytest.raises(zelk.ZelkError, match="measured 0 of 1 passes"):
            song.measure_from(3, 16, tick_budget=10)


def test_probe_tells_songs_from_other_files_by_their_header():
    for k in range(9):
        with open(song_path(k), "rb") as file:
            assert zelk.probe(file.read(zelk.PROBE_SIZE))
    assert not zelk.probe(b"This is a text, not a song.\n")
    assert not zelk.probe(b"")
    assert not zelk.probe(b"ZLK\x07" + bytes(100))


def test_a_failed_construction_leaves_nothing_to_clean_up():
    ignored = []
    hook, sys.unraisablehook = sys.unraisablehook, ignored.append
    try:
        for data, settings in ((None, {}), (open(song_path(1), "rb").read(), {"rate": 1})):
            with pytest.raises((TypeError, ValueError)):
                zelk.Song(data, **settings)
            gc.collect()
    finally:
        sys.unraisablehook = hook
    assert not ignored


def test_one_song_shared_by_threads_takes_turns():
    # Without the song's lock the mixer reads a buffer a rate change has freed.
    song = zelk.Song.from_file(song_path(5), passes=0)
    errors = []

    def render():
        try:
            while True:
                song.render(4096)
        except zelk.ZelkError as error:
            errors.append(str(error))

    renderer = threading.Thread(target=render)
    renderer.start()
    for k in range(300):
        song.configure(rate=8000 + 1000 * (k % 100), channels=1 + k % 2)
    song.close()
    renderer.join()
    assert errors == ["the song is closed"]


def test_measure_is_bounded_by_a_budget_of_ticks():
    # 65,535 passes of a long song would be minutes of work in one call,
    # which Ctrl+C cannot stop: the budget ends it and says how far it got.
    with zelk.Song.from_file(song_path(5)) as song:
        two = song.measure(passes=2)
        assert song.measure(passes=2, tick_budget=two.ticks) == two
        with pytest.raises(zelk.ZelkError, match="measured 1 of 2 passes"):
            song.measure(passes=2, tick_budget=two.ticks - 1)
        with pytest.raises(zelk.ZelkError, match=r"measured \d+ of 65535 passes \(10000000 ticks\)"):
            song.measure(passes=65535)
