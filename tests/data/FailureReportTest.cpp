/*
 * Checks ReportFailure. Every call appends the line "ASSERT: message module line" to debug.log in
 * the TempFolder, keeping what the log already held, and hands the text BoxText builds to the
 * prompt, which RecordingPrompt records. The box text is cut to its first 1023 characters while
 * the log line stays whole, and a log that cannot be opened does not stop the box. The answers
 * that end the process run in death tests: a child process makes the call, and the parent then
 * checks the log the child left.
 */
#include "data/FailureReport.h"

#include "tests/support/RecordingPrompt.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(FailureReportTest, IgnoreReturnsAndEveryReportAppendsALogLine)
{
    TempFolder folder;
    folder.Write("debug.log", "ASSERT: earlier Main 74\n");
    RecordingPrompt prompt;
    ReportFailure("Error: DirectDraw->SetDisplayMode()", "Directx", 94);
    ReportFailure("Error: DirectDraw->SetDisplayMode()", "Directx", 94);
    ASSERT_EQ(RecordingPrompt::Texts().size(), 2u);
    EXPECT_EQ(RecordingPrompt::Texts()[0], BoxText("Error: DirectDraw->SetDisplayMode()", "Directx", 94));
    EXPECT_EQ(folder.ReadText("debug.log"), "ASSERT: earlier Main 74\n"
                                            "ASSERT: Error: DirectDraw->SetDisplayMode() Directx 94\n"
                                            "ASSERT: Error: DirectDraw->SetDisplayMode() Directx 94\n");
}

TEST(FailureReportTest, BoxTextIsCutAt1023Characters)
{
    TempFolder folder;
    RecordingPrompt prompt;
    const std::string longMessage(2000, 'x');
    ReportFailure(longMessage.c_str(), "File", 166);
    ASSERT_EQ(RecordingPrompt::Texts().size(), 1u);
    EXPECT_EQ(RecordingPrompt::Texts()[0], BoxText(longMessage, "File", 166).substr(0, 1023));
    EXPECT_EQ(folder.ReadText("debug.log"), "ASSERT: " + longMessage + " File 166\n"); // the log line is whole
}

TEST(FailureReportTest, UnwritableLogStillShowsTheBox)
{
    TempFolder folder;
    std::filesystem::create_directory(folder.Root() / "debug.log"); // cannot be opened as a file
    RecordingPrompt prompt;
    ReportFailure("PIC1.IFF", "File", 166);
    EXPECT_EQ(RecordingPrompt::Texts().size(), 1u);
}

ReportAnswer AnswerAbort(const char*)
{
    return ReportAnswer::Abort;
}
ReportAnswer AnswerRetry(const char*)
{
    return ReportAnswer::Retry;
}

// Abort, Retry and an unanswerable box (the default prompt) end the process
// with status 1 after writing the log line.
TEST(FailureReportDeathTest, AbortRetryAndNoBoxEndWithStatusOne)
{
    GTEST_FLAG_SET(death_test_style, "fast"); // the child keeps the working folder (see TempFolder on Windows)
    const ReportPrompt prompts[] = {&AnswerAbort, &AnswerRetry, nullptr};
    for (ReportPrompt answer : prompts) {
        TempFolder folder;
        // With a prompt the expected output pattern is empty, which matches anything; only the
        // default prompt must write the box text to standard error.
        EXPECT_EXIT(
            {
                SetReportPrompt(answer);
                ReportFailure("8.ZLK", "File", 166);
            },
            testing::ExitedWithCode(1), answer ? "" : "Expression: 8.ZLK\nFile: File\nLine: 166");
        // The parent reads the log after the child has exited, so the line was written before the
        // process ended.
        EXPECT_EQ(folder.ReadText("debug.log"), "ASSERT: 8.ZLK File 166\n");
    }
}

} // namespace
