// Answers every fatal report with Ignore and keeps the box texts, for tests
// of the paths that report and go on.
#pragma once

#include "data/FailureReport.h"

#include <string>
#include <vector>

class RecordingPrompt {
public:
    RecordingPrompt()
    {
        Texts().clear();
        previous_ = SetReportPrompt(&Answer);
    }
    ~RecordingPrompt() { SetReportPrompt(previous_); }
    RecordingPrompt(const RecordingPrompt&) = delete;
    RecordingPrompt& operator=(const RecordingPrompt&) = delete;

    static std::vector<std::string>& Texts()
    {
        static std::vector<std::string> texts;
        return texts;
    }

private:
    static ReportAnswer Answer(const char* boxText)
    {
        Texts().push_back(boxText);
        return ReportAnswer::Ignore;
    }
    ReportPrompt previous_ = nullptr;
};

// The box text the report shows for a message, module and line.
inline std::string BoxText(const std::string& message, const std::string& module, int line)
{
    return "Debug Assertion Failed!\n\nExpression: " + message + "\nFile: " + module +
           "\nLine: " + std::to_string(line) + "\n\n(Press retry to debug the application)";
}
