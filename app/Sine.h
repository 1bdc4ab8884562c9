// The sine the scene draws with, the same on every build.  The C libraries'
// sin differ in the last bit for some arguments (the WebAssembly one for
// about 3% of the scene's), and the scene's truncations can turn that bit
// into a pixel.  Sine reduces its argument by pi / 2 and sums the series in
// double-double arithmetic, about 100 bits, before it rounds once: it gives
// the correctly rounded sine for every argument the scene uses.  Pure: any
// thread.
#pragma once

double Sine(double x);
