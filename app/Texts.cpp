// A made disk's texts, in place of the program's own.  Window thread, at
// start-up.
#include "app/Texts.h"

#include "app/Globals.h"
#include "data/DiskItems.h"
#include "data/FailureReport.h"
#include "data/ScreenTexts.h"

namespace {

// Kept for the whole run: the texts' pointers point into it.
ScreenTexts DiskTexts;

} // namespace

void LoadTexts()
{
    const std::optional<DataStoreItem> item = FindDiskItem(kScreenTextsItem);
    if (!item) return;
    ScreenTexts texts;
    const std::string error =
        ParseScreenTexts(std::string(reinterpret_cast<const char*>(item->data), item->size), texts);
    if (!error.empty()) {
        ReportFailure(("Error: " + std::string(kScreenTextsItem) + ": " + error).c_str(), "Main", 90);
        return;
    }
    texts.menuLines.resize(kMenuLines);
    texts.nowPlayingLines.resize(kNowPlayingLines);
    DiskTexts = std::move(texts);
    for (int i = 0; i < kMenuLines; ++i) MenuLines[i] = DiskTexts.menuLines[i].c_str();
    for (int i = 0; i < kNowPlayingLines; ++i) NowPlayingLines[i] = DiskTexts.nowPlayingLines[i].c_str();
    ScrollText = DiskTexts.scrollText.c_str();
    if (!DiskTexts.title.empty()) TheDisplay.Title = DiskTexts.title.c_str();
}
