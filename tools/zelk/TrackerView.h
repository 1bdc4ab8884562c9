// The full-screen view of zelk play on a terminal, drawn with ncurses: the
// song's title, time, order list and the four voices' tracks scrolling
// under a highlighted current row, with a level meter and the mute state of
// each voice; and the keys, read here and handed out as commands.  ncurses
// sends only what changed since the last draw, so nothing flickers.  One
// thread; nothing is allocated while drawing.
#pragma once

#include "tools/zelk/PlayQueue.h"
#include "tools/zelk/SongText.h"

#include <string>

struct screen;

enum class PlayCommand {
    None, // a key that only changes the view (a resize, the start of a solo)
    Quit,
    Pause,
    PreviousPosition,
    NextPosition,
    Mute, // toggles voice
    Solo, // voice alone, or every voice back when it is alone already
    NextSubsong,
    PreviousSubsong,
    Interpolation,
};

struct KeyCommand {
    PlayCommand command = PlayCommand::None;
    int voice = 0; // 0..3, for Mute and Solo
};

// Everything the view shows besides the song's own texts.
struct ViewState {
    const SongText* song = nullptr;
    const HeardState* heard = nullptr;
    unsigned muteMask = 0;
    bool paused = false;
    bool interpolate = false;
    const std::string* message = nullptr; // a watch's error or notice; empty for none
    bool messageIsError = false;
};

class TrackerView {
public:
    ~TrackerView() { Close(); }

    // Takes over the terminal on standard input and output; false when
    // ncurses cannot drive it.
    bool Open();
    // Gives the terminal back as it was; safe to call twice.
    void Close();

    // The next key waiting, as a command; false when none waits.
    bool NextKey(KeyCommand& command);
    void Draw(const ViewState& state);

private:
    void DrawTitle(int y, const ViewState& state);
    void DrawStatus(int y, const ViewState& state);
    void DrawOrderList(int y, const ViewState& state);
    int DrawMessage(int y, const ViewState& state);
    void DrawVoiceHeads(int y, const ViewState& state);
    void DrawRows(int y, int count, const ViewState& state);
    void DrawKeys(int y);

    screen* terminal = nullptr;
    bool soloPending = false;
};
