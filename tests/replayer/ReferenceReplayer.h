// A second replayer for the tests, written apart from the real one: it reads
// the song's bytes where they lie (no decoded model), keeps its state in
// plain locals per voice, and follows the tick rules step by step, so that
// the two can be compared output record by output record.  Only for
// well-formed songs (the tests' random songs); it checks nothing.
#pragma once

#include "replayer/WaveformBank.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// Construct it with the file, the bank and a subsong, then call Tick once per tick. After each
// Tick, out holds each voice's volume, period and a 640-byte wave; period and wave change only
// when marked dirty. rowPlayed, playedPosition and playedRow report which row was stepped. The
// file and the bank are held by reference and must outlive the object.
class ReferenceReplayer {
public:
    // wave always holds 640 samples. Publish repeats shorter waveforms to fill it.
    struct Out {
        int32_t volume = 0, period = 0;
        int8_t wave[640] = {};
    };
    Out out[4];
    // Noise generator state. Each noise refresh in Update advances it, and since it is public a
    // caller can read or set it between ticks.
    int32_t seed = 0;
    // The row the last tick played, when it played one.
    bool rowPlayed = false;
    int playedPosition = 0, playedRow = 0;

    // Header as read here: bytes 6-7 hold a 12-bit position count, with bit 7 of byte 6 set when
    // track 0 is not stored. Byte 10 is the track length, byte 11 plus one the track count, byte
    // 12 the instrument count and byte 13 the subsong count. After that come 2 bytes per extra
    // subsong, 8 per position, 3 per step, and then the instruments.
    ReferenceReplayer(const std::vector<uint8_t>& file, const WaveformBank& bank, int subsong) : f_(file), bank_(bank)
    {
        positionCount_ = ((f_[6] & 15) << 8) | f_[7];
        trackLength_ = f_[10];
        const int tracks = f_[11] + 1;
        const int instruments = f_[12];
        const int subsongs = f_[13];
        trackZeroStored_ = !(f_[6] & 0x80);
        positionsAt_ = 14 + 2 * subsongs;
        tracksAt_ = positionsAt_ + 8 * positionCount_;
        // Example: 4 tracks of length 64 with track 0 not stored take 3 * 64 * 3 = 576 bytes.
        size_t at = tracksAt_ + 3 * trackLength_ * (trackZeroStored_ ? tracks : tracks - 1);
        // Entry 0 is a placeholder, so instrument n sits at index n; instrument number 0 means
        // none.
        instrumentAt_.push_back(0);
        for (int n = 1; n <= instruments; ++n) {
            instrumentAt_.push_back(at);
            // An instrument is a 22-byte header plus 4 bytes per sequence entry; header byte 21
            // holds the entry count.
            at += 22 + 4 * f_[at + 21];
        }
        // Subsong 0 starts at position 0. Subsong k reads its start from the big-endian pair at 14
        // + 2 * (k - 1).
        pos_ = subsong == 0 ? 0 : (f_[14 + 2 * (subsong - 1)] << 8) | f_[15 + 2 * (subsong - 1)];
    }

    // One tick. When the countdown has run out, the position's tracks are loaded if needed and
    // every voice steps its row. Then every voice updates, the countdown drops, the row or
    // position advances once the row's ticks are over, and every voice publishes.
    void Tick()
    {
        // countdown_ starts at 0, so the first Tick always plays a row.
        rowPlayed = countdown_ <= 0;
        if (countdown_ <= 0) {
            playedPosition = pos_;
            playedRow = row_;
            // Step reads tracks from pos_ directly. These per-voice copies feed the transpose and
            // the next-row lookahead in Update, and they are loaded only after a position change.
            if (loadPosition_) {
                // For the lookahead, the last position wraps to position 0, not to the restart
                // position.
                const int following = pos_ + 1 == positionCount_ ? 0 : pos_ + 1;
                for (int v = 0; v < 4; ++v) {
                    voice_[v].track = PositionTrack(pos_, v);
                    // The transpose is the signed second byte of the voice's 2-byte pair in the
                    // position entry.
                    voice_[v].transpose = static_cast<int8_t>(f_[positionsAt_ + 8 * pos_ + 2 * v + 1]);
                    voice_[v].nextTrack = PositionTrack(following, v);
                }
                loadPosition_ = false;
            }
            for (int v = 0; v < 4; ++v) Step(v);
            // The countdown is reloaded after Step, so a speed command on this row already sets
            // this row's length.
            countdown_ = speed_;
        }
        for (int v = 0; v < 4; ++v) Update(v);
        --countdown_;
        // With speed 0 the countdown only goes negative and the row never advances, so every tick
        // replays the same row.
        if (countdown_ <= 0 && speed_ > 0) {
            // A pending jump skips the normal row increment. Otherwise, passing the last row moves
            // to row 0 of the next position.
            if (!jump_ && ++row_ >= trackLength_) {
                nextRow_ = 0;
                nextPos_ = pos_ + 1;
                jump_ = true;
            }
            if (jump_) {
                jump_ = false;
                row_ = nextRow_;
                nextRow_ = 0;
                // Positions past the end go to the restart position from header bytes 8-9.
                pos_ = nextPos_ < positionCount_ ? nextPos_ : Restart();
                nextPos_ = 0;
                loadPosition_ = true;
            }
        }
        for (int v = 0; v < 4; ++v) Publish(v);
    }

    int Position() const { return pos_; }

private:
    // All per-voice state as plain ints. level is the envelope volume times 256. The T and S
    // fields are the tick counts and per-tick steps of the attack, decay, sustain and release
    // stages.
    struct Voice {
        int track = 0, transpose = 0, nextTrack = 0;
        int level = 0, aT = 0, aS = 0, dT = 0, dS = 0, sT = 0, rT = 0, rS = 0;
        int inst = 0; // instrument number, 0 = none yet
        int seqNote = 0, note = 0, vibOffset = 0;
        int noteVol = 0, seqVol = 0, voiceVol = 64;
        bool waveDirty = false, squareDirty = false, periodDirty = false, squareFromStep = false, fixed = false;
        int type = 0;
        int slideUp = 0, slideDown = 0;
        int cutLength = 0, cutReleaseTicks = 0;
        bool cutRelease = false;
        int slideSpeed = 0, slideOffset = 0, target = 0;
        bool sliding = false, porta = false;
        int seqSlideSpeed = 0, seqSlideOffset = 0;
        bool seqSliding = false;
        int vibDelay = 0, vibPos = 0, vibDepth = 0, vibSpeed = 0;
        bool sqOn = false, sqInit = false, sqSkip = false;
        int sqWait = 0, sqLow = 0, sqHigh = 0, sqPos = 0, sqDir = 0;
        bool fOn = false, fInit = false, fSkip = false;
        int fWait = 0, fLow = 0, fHigh = 0, fPos = 0, fDir = 0, fSpeed = 0;
        int seqPos = 0, seqSpeed = 0, seqWait = 0;
        // Waveform size exponent from instrument byte 1, capped at 5. Waveforms are 4 << L bytes,
        // so 4 to 128.
        int L = 0;
        int delayTicks = 0, cutTicks = 0;
        bool delaying = false, cutting = false;
        // Points into the bank or into square. For noise, Publish reads 640 bytes straight from
        // it.
        const int8_t* source = nullptr;
        int period = 0, volume = 0;
        int8_t square[128] = {};
    };

    // Indexed by note numbers 0-60; Update clamps the index into that range.
    static constexpr int kPeriods[61] = {0,    3424, 3232, 3048, 2880, 2712, 2560, 2416, 2280, 2152, 2032, 1920, 1812,
                                         1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960,  906,  856,
                                         808,  762,  720,  678,  640,  604,  570,  538,  508,  480,  453,  428,  404,
                                         381,  360,  339,  320,  302,  285,  269,  254,  240,  226,  214,  202,  190,
                                         180,  170,  160,  151,  143,  135,  127,  120,  113};

    int Restart() const { return (f_[8] << 8) | f_[9]; }
    // The track number is the first byte of the voice's pair in the 8-byte position entry.
    int PositionTrack(int position, int v) const { return f_[positionsAt_ + 8 * position + 2 * v]; }

    // Step fields of (track, row): note, instrument, command, parameter.
    void StepAt(int track, int row, int& note, int& instrument, int& command, int& parameter) const
    {
        note = instrument = command = parameter = 0;
        // An unstored track 0 reads as an empty step, and the stored tracks then shift down by
        // one.
        if (track == 0 && !trackZeroStored_) return;
        const int stored = trackZeroStored_ ? track : track - 1;
        const uint8_t* b = &f_[tracksAt_ + 3 * (trackLength_ * stored + row)];
        // Example: bytes 0x25 0x3A 0x10 give note 9, instrument (1 << 4) | 3 = 19, command 10 and
        // parameter 16.
        note = b[0] >> 2;
        instrument = (b[0] & 3) << 4 | b[1] >> 4;
        command = b[1] & 15;
        parameter = b[2];
    }

    const uint8_t* Header(int n) const { return &f_[instrumentAt_[n]]; }

    // The order matters. Jumps and speed come first, then the instrument start, which resets
    // slides and note volume. Note and portamento follow, and the volume and fine-slide commands
    // come last so they override what the instrument just set.
    void Step(int v)
    {
        Voice& x = voice_[v];
        int note, instrument, command, p;
        StepAt(PositionTrack(pos_, v), row_, note, instrument, command, p);
        const int hi = p >> 4, lo = p & 15;
        // Volume slides last one row: they are cleared at each step and set only by commands 5 and
        // 10.
        x.slideUp = x.slideDown = 0;
        // Command 0's digit is only a prefix. A command 11 on a later voice in the same row
        // multiplies it by 100; otherwise the row end overwrites it.
        if (command == 0 && lo >= 1 && lo <= 9) nextPos_ = lo;
        if (command == 5 || command == 10) {
            x.slideDown = lo;
            x.slideUp = hi;
        }
        if (command == 11) {
            // Example: voice 0 has command 0 with digit 2 and voice 1 has command 11 with 0x15.
            // nextPos_ becomes 2 * 100 + 15 = 215, capped at positionCount_, and Tick sends a
            // capped value to the restart position.
            nextPos_ = static_cast<int>(std::min<int64_t>(int64_t{nextPos_} * 100 + 10 * hi + lo, positionCount_));
            jump_ = true;
        }
        if (command == 13) {
            nextPos_ = pos_ + 1;
            // The parameter reads as two decimal digits, so 0x12 gives row 12; a row at or past
            // the track length becomes row 0.
            nextRow_ = 10 * hi + lo >= trackLength_ ? 0 : 10 * hi + lo;
            jump_ = true;
        }
        // The cut counts only when it falls within the row's ticks. A zero count is stored but
        // starts no cut.
        if (command == 14 && hi == 12 && lo < speed_) {
            x.cutTicks = lo;
            if (lo) {
                x.cutting = true;
                x.cutRelease = false;
            }
        }
        // Note delay. The first pass sets the countdown. When Update's countdown runs out it calls
        // Step again, which arrives here with delaying set, clears it, and lets the rest of the
        // step take effect.
        if (command == 14 && hi == 13) {
            if (x.delaying) {
                x.delaying = false;
            } else if (lo < speed_) {
                x.delayTicks = lo;
                if (lo) x.delaying = true;
            }
        }
        if (command == 15) speed_ = p;
        if (instrument) StartInstrument(x, instrument);
        // Cleared every row, so a pitch slide lasts one row unless the next row repeats it.
        x.sliding = false;
        if (command == 3 || command == 5) {
            if (p) x.slideSpeed = p;
            if (note) {
                // The target is the period distance from the current note to the new one. The note
                // itself stays, and only the offset slides toward the target.
                const int d = kPeriods[note] - kPeriods[x.note];
                if (x.slideOffset != d) x.target = d;
            }
            x.sliding = x.porta = true;
        } else {
            if (command == 9) {
                // Scales the square position down to the waveform size and sets squareFromStep, so
                // the sequence's next command 3 is skipped once.
                x.sqPos = p >> (5 - x.L);
                x.squareDirty = x.squareFromStep = true;
            }
            if (note) {
                x.note = note;
                x.periodDirty = true;
            }
        }
        if (command == 1 || command == 2) {
            // Command 1 lowers the period offset each tick and command 2 raises it, without a
            // target.
            x.slideSpeed = command == 1 ? -p : p;
            x.sliding = true;
            x.porta = false;
        }
        if (command == 12) {
            if (p <= 64) x.noteVol = p;
            if (p >= 80 && p <= 144) {
                // Values 80-144 set every voice's volume, not only this one's.
                for (Voice& each : voice_) each.voiceVol = p - 80;
            }
            if (p >= 160 && p <= 224) x.voiceVol = p - 160;
        }
        if (command == 14) {
            if (hi == 1) x.slideOffset = -lo, x.periodDirty = true;
            if (hi == 2) x.slideOffset = lo, x.periodDirty = true;
            if (hi == 4) x.vibDepth = lo;
            if (hi == 10) x.noteVol = std::min(64, x.noteVol + lo);
            if (hi == 11) x.noteVol = std::max(0, x.noteVol - lo);
        }
    }

    // Instrument bytes used: 0 note volume; 1 size exponent and filter speed bits; 2-8 envelope
    // ticks and levels; 12 and 19 filter bounds; 13-15 vibrato delay, depth and speed, with byte
    // 14 also holding the cut flags; 16-17 square bounds; 20 sequence speed; 21 sequence length.
    void StartInstrument(Voice& x, int n)
    {
        const uint8_t* h = Header(n);
        const int L = std::min(h[1] & 7, 5);
        x.seqVol = 64;
        x.target = x.slideOffset = x.slideSpeed = 0;
        x.level = 0;
        x.inst = n;
        // The step is in level units times 256 and truncates toward zero; a zero-length stage gets
        // step 0. Example: attack over 4 ticks to level 64 gives 64 * 256 / 4 = 4096 per tick.
        auto stage = [](int length, int from, int to) { return length ? (to - from) * 256 / length : 0; };
        x.aT = h[2];
        x.aS = stage(h[2], 0, h[3]);
        x.dT = h[4];
        x.dS = stage(h[4], h[3], h[5]);
        x.sT = h[6];
        x.rT = h[7];
        x.rS = stage(h[7], h[5], h[8]);
        x.L = L;
        x.noteVol = h[0];
        x.vibPos = 0;
        x.vibDelay = h[13];
        x.vibDepth = h[14] & 15;
        x.vibSpeed = h[15];
        x.vibOffset = 0;
        x.cutRelease = h[14] & 0x80;
        x.cutLength = (h[14] >> 4) & 7;
        x.sqSkip = x.squareFromStep = x.sqOn = false;
        x.sqWait = 0;
        // The bounds are scaled like sqPos. Taking min and max lets the header give them in either
        // order.
        x.sqLow = std::min(h[16] >> (5 - L), h[17] >> (5 - L));
        x.sqHigh = std::max(h[16] >> (5 - L), h[17] >> (5 - L));
        x.fOn = x.fSkip = false;
        x.fWait = 0;
        // Bits 3-7 of byte 1 plus the top bit of byte 12 as bit 5, giving speeds 0-63.
        x.fSpeed = (h[1] >> 3) | ((h[12] & 0x80) >> 2);
        x.fLow = std::min(h[12] & 0x7F, h[19] & 0x3F);
        x.fHigh = std::max(h[12] & 0x7F, h[19] & 0x3F);
        x.fPos = 32;
        x.seqPos = x.seqWait = 0;
        x.seqSpeed = h[20];
    }

    // A 64-step curve built from a 17-entry quarter: it rises over indices 0-16, mirrors back down
    // to 32, and indices 32-63 are the negation. Example: i = 40 gives q = 8, value 180, negated
    // to -180.
    static int Vibrato(int i)
    {
        static const int quarter[17] = {0, 24, 49, 74, 97, 120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253, 255};
        const int q = i & 31;
        const int value = quarter[q <= 16 ? q : 32 - q];
        return i < 32 ? value : -value;
    }

    // The replayer's decisions for values that run out of range while playing.
    static int Bounded(int value) { return std::clamp(value, -(1 << 20), 1 << 20); }
    // Slide offsets are capped at plus or minus 2^28, a wider range than Bounded's 2^20 for sweep
    // positions.
    static int Slid(int value) { return std::clamp(value, -(1 << 28), 1 << 28); }

    // Runs every tick for one voice, in this order: cut lookahead, cut and delay countdowns,
    // envelope, volume slide, pitch slide, vibrato, instrument sequence, sequence slide, square
    // and filter sweeps, then waveform, period and volume.
    void Update(int v)
    {
        Voice& x = voice_[v];
        // Looks one row ahead, or to row 0 of the next position's track. When that row starts an
        // instrument, a cut is scheduled cutLength ticks before the row ends: speed 6 with length
        // 2 gives 4 ticks to wait and 2 to release. On the next tick cutting is already set, so
        // cutLength drops to 0 until an instrument start reloads it.
        if (x.cutLength) {
            int note, instrument, command, p;
            if (row_ + 1 < trackLength_) {
                StepAt(x.track, row_ + 1, note, instrument, command, p);
            } else {
                StepAt(x.nextTrack, 0, note, instrument, command, p);
            }
            if (instrument) {
                const int d = std::max(0, speed_ - x.cutLength);
                if (x.cutting) {
                    x.cutLength = 0;
                } else {
                    x.cutting = true;
                    x.cutTicks = d;
                    x.cutReleaseTicks = speed_ - d;
                }
            }
        }
        if (x.cutting) {
            if (x.cutTicks > 0) {
                --x.cutTicks;
            } else {
                x.cutting = false;
                // The release slope is recomputed to reach the instrument's release level in the
                // ticks left, and the earlier stages are zeroed so the envelope goes straight to
                // release. Example: level 16384 down to 0 over 2 ticks gives -8192 per tick.
                if (x.cutRelease) {
                    const int to = x.inst ? Header(x.inst)[8] * 256 : 0;
                    x.rS = x.cutReleaseTicks ? (to - x.level) / x.cutReleaseTicks : 0;
                    x.rT = x.cutReleaseTicks;
                    x.sT = x.dT = x.aT = 0;
                } else {
                    x.noteVol = 0;
                }
            }
        }
        if (x.delaying) {
            if (x.delayTicks > 0) {
                --x.delayTicks;
            } else {
                // The delay is over, so the row's step replays now; Step sees delaying and clears
                // it.
                Step(v);
            }
        }
        const uint8_t* h = x.inst ? Header(x.inst) : nullptr;
        if (h) {
            // Only one stage advances per tick. Each stage ends by snapping level to its target,
            // so truncated steps do not drift.
            if (x.aT) {
                x.level += x.aS;
                if (--x.aT == 0) x.level = h[3] * 256;
            } else if (x.dT) {
                x.level += x.dS;
                if (--x.dT == 0) x.level = h[5] * 256;
            } else if (x.sT) {
                --x.sT;
            } else if (x.rT) {
                x.level += x.rS;
                if (--x.rT == 0) x.level = h[8] * 256;
            }
        }
        x.noteVol = std::clamp(x.noteVol + x.slideUp - x.slideDown, 0, 64);
        if (x.sliding && !x.porta) {
            x.slideOffset = Slid(x.slideOffset + x.slideSpeed);
            x.periodDirty = true;
        } else if (x.sliding && x.slideOffset != x.target) {
            const int diff = x.slideOffset - x.target;
            const int s = diff > 0 ? -x.slideSpeed : x.slideSpeed;
            const bool overshoots = diff > 0 ? diff + s < 0 : diff + s > 0;
            x.slideOffset = overshoots ? x.target : Slid(x.slideOffset + s);
            x.periodDirty = true;
        }
        if (x.vibDepth) {
            if (x.vibDelay > 0) {
                --x.vibDelay;
            } else {
                // The curve value times depth over 128, so depth 15 peaks at 255 * 15 >> 7 = 29.
                x.vibOffset = (Vibrato(x.vibPos) * x.vibDepth) >> 7;
                x.periodDirty = true;
                x.vibPos = (x.vibPos + x.vibSpeed) & 63;
            }
        }
        // Each 4-byte entry follows the 22-byte header. The waveform is 3 bits: the low 2 of byte
        // 0 and the top bit of byte 1. Bytes 2 and 3 are the parameters of two commands, whose
        // numbers sit in bits 2-4 and 5-7 of byte 0. The low 6 bits of byte 1 hold the note, and
        // bit 6 marks it fixed.
        if (h && x.seqPos < h[21]) {
            // seqWait starts at 0, so the first entry runs on the first tick; later entries wait
            // seqSpeed ticks.
            if (--x.seqWait <= 0) {
                const uint8_t* e = h + 22 + 4 * x.seqPos;
                ++x.seqPos;
                x.seqWait = x.seqSpeed;
                const int waveform = (e[0] & 3) << 1 | e[1] >> 7;
                // Waveform values 1-4 select types 0-3; 0 keeps the current waveform.
                if (waveform >= 1 && waveform <= 4) {
                    x.type = waveform - 1;
                    x.waveDirty = true;
                    x.seqSlideOffset = x.seqSlideSpeed = 0;
                }
                x.seqSliding = false;
                Command(v, (e[0] >> 2) & 7, e[2]);
                Command(v, e[0] >> 5, e[3]);
                if (e[1] & 0x3F) {
                    x.seqNote = e[1] & 0x3F;
                    x.periodDirty = true;
                    x.fixed = e[1] & 0x40;
                }
            }
        } else if (x.seqWait) {
            --x.seqWait;
        } else {
            // Past the sequence's end the wait runs down first, and only then is the sequence
            // slide speed cleared.
            x.seqSlideSpeed = 0;
        }
        if (x.seqSliding) {
            // The speed is subtracted, so command 1's positive speed lowers the period.
            x.seqSlideOffset = Slid(x.seqSlideOffset - x.seqSlideSpeed);
            if (x.seqSlideOffset) x.periodDirty = true;
        }
        // Runs only while the wave is square and the sweep is on, once every instrument byte 18
        // ticks. On its first run, a position at a bound turns inward and skips one reversal;
        // after that the direction flips at each bound. Example: low 2, high 5, start 2 gives 3,
        // 4, 5, 4, 3, 2, 3.
        if (x.type == 2 && x.sqOn && --x.sqWait <= 0) {
            if (x.sqInit) {
                x.sqInit = false;
                if (x.sqPos <= x.sqLow) {
                    x.sqSkip = true;
                    x.sqDir = 1;
                } else if (x.sqPos >= x.sqHigh) {
                    x.sqSkip = true;
                    x.sqDir = -1;
                }
            }
            if (x.sqPos == x.sqLow || x.sqPos == x.sqHigh) {
                if (x.sqSkip) {
                    x.sqSkip = false;
                } else {
                    x.sqDir = -x.sqDir;
                }
            }
            x.sqPos = Bounded(x.sqPos + x.sqDir);
            x.squareDirty = true;
            x.sqWait = h ? h[18] : 0;
        }
        if (x.fOn && --x.fWait <= 0) {
            if (x.fInit) {
                x.fInit = false;
                if (x.fPos <= x.fLow) {
                    x.fSkip = true;
                    x.fDir = 1;
                } else if (x.fPos >= x.fHigh) {
                    x.fSkip = true;
                    x.fDir = -1;
                }
            }
            // Speeds 0-2 move 5 - speed steps on every tick; higher speeds move one step every
            // speed - 3 ticks. Example: speed 0 moves 5 steps per tick, and speed 7 moves 1 step
            // every 4 ticks.
            for (int k = x.fSpeed < 3 ? 5 - x.fSpeed : 1; k > 0; --k) {
                if (x.fPos == x.fLow || x.fPos == x.fHigh) {
                    if (x.fSkip) {
                        x.fSkip = false;
                    } else {
                        x.fDir = -x.fDir;
                    }
                }
                x.fPos = Bounded(x.fPos + x.fDir);
            }
            x.waveDirty = true;
            x.fWait = std::max(1, x.fSpeed - 3);
        }

        // The filter position, clamped to 1-63, selects a waveform set; the sets lie 6520 bank
        // bytes apart.
        const int8_t* set = bank_.samples + 6520 * (std::clamp(x.fPos, 1, 63) - 1);
        if (x.type == 2 || x.squareDirty) {
            // The position is scaled back to 32 steps, folded above 32 (40 gives 24) and clamped
            // to 0-32. Then every (32 >> L)-th sample of that width's 128-byte row fills 4 << L
            // bytes.
            int w = static_cast<int>(std::clamp<int64_t>(int64_t{x.sqPos} << (5 - x.L), -64, 128));
            if (w > 32) w = 64 - w;
            w = std::clamp(w, 0, 32);
            for (int i = 0; i < (4 << x.L); ++i) x.square[i] = set[504 + 128 * (w - 1) + i * (32 >> x.L)];
            x.waveDirty = true;
            // Building a square forces type 2, even when a step command set the width while
            // another waveform played.
            x.type = 2;
            x.squareDirty = false;
        }
        // Noise is refreshed on every tick.
        if (x.type == 3) x.waveDirty = true;
        if (x.waveDirty) {
            if (x.type == 0) x.source = set + 4 * ((1 << x.L) - 1);
            if (x.type == 1) x.source = set + 252 + 4 * ((1 << x.L) - 1);
            if (x.type == 2) x.source = x.square;
            if (x.type == 3) {
                // Noise reads at an offset masked from the seed, and then the seed advances by
                // shifts, adds and an xor.
                x.source = set + 4600 + (seed & 0x4FE);
                uint32_t s = static_cast<uint32_t>(seed) + 0x222B98u;
                uint32_t high = s << 24;
                uint32_t low = s >> 8;
                if (s & 0x80000000u) low |= 0xFF000000u; // the shift keeps the sign
                seed = static_cast<int32_t>((((high | low) + 0xBEFF3u) ^ 0x4Bu) - 0x1A4Fu);
            }
        }
        // Example: note 25, transpose 2 and sequence note 1 give index 27. A fixed sequence note
        // ignores the row note and the transpose.
        const int n = std::clamp(x.fixed ? x.seqNote : x.transpose + x.note + x.seqNote - 1, 0, 60);
        // A fixed note drops the row slide but keeps the sequence slide and vibrato.
        x.period = std::clamp(kPeriods[n] + (x.fixed ? 0 : x.slideOffset) + x.seqSlideOffset + x.vibOffset, 113, 3424);
        int volume = x.level >> 8;
        // Each factor is 0-64 and divides by 64 in turn. Example: level 48 with note volume 32 and
        // the rest at 64 gives 24.
        for (const int factor : {x.noteVol, x.seqVol, x.voiceVol, 64}) volume = (volume * factor) >> 6;
        x.volume = std::clamp(volume, 0, 64);
    }

    void Command(int v, int command, int p)
    {
        Voice& x = voice_[v];
        // File byte 3 at 1 or above enables command 0's filter set and the split form of command
        // 4.
        const bool version1 = f_[3] >= 1;
        switch (command) {
        case 0:
            if (version1 && p) {
                x.fPos = p;
                x.waveDirty = true;
            }
            break;
        case 1:
        case 2:
            x.seqSlideSpeed = command == 1 ? p : -p;
            x.seqSliding = true;
            break;
        case 3:
            if (x.squareFromStep) {
                x.squareFromStep = false;
            } else {
                x.sqPos = p >> (5 - x.L);
            }
            break;
        case 4: {
            // In version 0, or with parameter 0, this toggles only the square sweep. Otherwise a
            // nonzero low nibble toggles the square sweep and a nonzero high nibble toggles the
            // filter sweep; a nibble of F starts that sweep downward.
            const bool both = !version1 || p == 0;
            if (both || (p & 0x0F)) {
                x.sqOn = !x.sqOn;
                x.sqInit = x.sqOn;
                x.sqDir = !both && (p & 0x0F) == 0x0F ? -1 : 1;
            }
            if (!both && (p & 0xF0)) {
                x.fOn = !x.fOn;
                x.fInit = x.fOn;
                x.fDir = (p & 0xF0) == 0xF0 ? -1 : 1;
            }
            break;
        }
        case 5: x.seqPos = p; break;
        case 6:
            if (p <= 64) x.noteVol = p;
            if (p >= 80 && p <= 144) x.seqVol = p - 80;
            if (p >= 160 && p <= 224) x.voiceVol = p - 160;
            break;
        // Sets both the speed and the current wait, so the next entry waits p ticks.
        case 7: x.seqSpeed = x.seqWait = p; break;
        }
    }

    // Volume is copied on every tick; period and wave only when dirty, so out keeps the last
    // values otherwise. A 32-byte waveform repeats 20 times to fill the 640 bytes, while noise is
    // copied straight.
    void Publish(int v)
    {
        Voice& x = voice_[v];
        out[v].volume = x.volume;
        if (x.periodDirty) {
            x.periodDirty = false;
            out[v].period = x.period;
        }
        if (x.waveDirty) {
            const int length = x.type == 3 ? 640 : 4 << x.L;
            for (int i = 0; i < 640; ++i) out[v].wave[i] = x.source[i % length];
        }
    }

    const std::vector<uint8_t>& f_;
    const WaveformBank& bank_;
    int positionCount_ = 0, trackLength_ = 0;
    bool trackZeroStored_ = true;
    size_t positionsAt_ = 0, tracksAt_ = 0;
    // Byte offset of each instrument in the file, indexed by instrument number.
    std::vector<size_t> instrumentAt_;
    Voice voice_[4];
    // Speed starts at 6 ticks per row.
    int countdown_ = 0, speed_ = 6, pos_ = 0, nextPos_ = 0, row_ = 0, nextRow_ = 0;
    bool jump_ = false, loadPosition_ = false;
};
