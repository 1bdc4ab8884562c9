"""Runs seek cases against GStreamer pipelines in a process of its own, so that
a pipeline that hangs can be told from one that answers: test_gstreamer.py
starts it and judges what it prints.

Reads a JSON list of cases on standard input, each
  {"pipeline": launch line, or "playbin"/"playbin3" with "uri",
   "state": "paused" or "playing", "seeks": [seconds, ...],
   "take": bytes of samples to write to "out" after the last seek (optional)}
and prints one JSON line per case as it ends:
  {"seeks": [{"seconds": wall time of the seek and the state change after it,
              "position": nanoseconds or null}, ...]}.
A step that takes longer than STUCK seconds prints {"stuck": what} and ends
the process, as the pipeline may never answer again.
"""
import json
import os
import sys
import threading
import time

import gi

gi.require_version("Gst", "1.0")
from gi.repository import Gst  # noqa: E402

STUCK = 20


class Watchdog:
    """Ends the process when a step takes longer than STUCK seconds."""

    def __init__(self):
        self.timer = None

    def start(self, what):
        self.timer = threading.Timer(STUCK, self.fire, [what])
        self.timer.start()

    def stop(self):
        self.timer.cancel()

    @staticmethod
    def fire(what):
        print(json.dumps({"stuck": what}), flush=True)
        os._exit(3)


def make_pipeline(case):
    if case["pipeline"] in ("playbin", "playbin3"):
        pipeline = Gst.ElementFactory.make(case["pipeline"])
        pipeline.set_property("uri", case["uri"])
        pipeline.set_property("audio-sink", Gst.parse_bin_from_description(case.get("sink", "fakesink sync=true"),
                                                                           True))
        return pipeline
    return Gst.parse_launch(case["pipeline"])


def run(case, watchdog):
    pipeline = make_pipeline(case)
    samples = bytearray()
    sink = pipeline.get_by_name("out")
    if sink:
        sink.connect("handoff", lambda _sink, buffer, _pad: samples.extend(buffer.extract_dup(0, buffer.get_size())))
    state = Gst.State.PAUSED if case["state"] == "paused" else Gst.State.PLAYING
    watchdog.start(f"{case['state']} at the start")
    pipeline.set_state(state)
    pipeline.get_state(Gst.CLOCK_TIME_NONE)
    watchdog.stop()
    seeks = []
    for seconds in case["seeks"]:
        watchdog.start(f"seek to {seconds} s after {len(seeks)} seeks")
        began = time.monotonic()
        pipeline.seek_simple(Gst.Format.TIME, Gst.SeekFlags.FLUSH | Gst.SeekFlags.ACCURATE, int(seconds * Gst.SECOND))
        pipeline.get_state(Gst.CLOCK_TIME_NONE)
        took = time.monotonic() - began
        found, position = pipeline.query_position(Gst.Format.TIME)
        watchdog.stop()
        seeks.append({"seconds": took, "position": position if found else None})
    if "take" in case:
        samples.clear()  # the preroll
        watchdog.start("playing after the seeks")
        pipeline.set_state(Gst.State.PLAYING)
        while len(samples) < case["take"]:
            time.sleep(0.01)
        watchdog.stop()
        with open(case["out"], "wb") as out:
            out.write(bytes(samples[:case["take"]]))
    watchdog.start("stopping")
    pipeline.set_state(Gst.State.NULL)
    watchdog.stop()
    return {"seeks": seeks}


def main():
    Gst.init(None)
    watchdog = Watchdog()
    for case in json.load(sys.stdin):
        print(json.dumps(run(case, watchdog)), flush=True)


if __name__ == "__main__":
    main()
