#pragma once

#include <cstdint>
#include <string>

// What an extraction run needs of the user interface. The run page
// implements it; tests implement it with a scripted host. Every call comes
// on the thread that runs the engine.
class CExtractionHost {
public:
    // Answers of AskOverwrite (the overwrite prompt's button numbers).
    // Anything else means the question could not be shown.
    static constexpr int AnswerYes = 6;
    static constexpr int AnswerYesToAll = 1024;
    static constexpr int AnswerSkip = 7;
    static constexpr int AnswerSkipAll = 1026;
    static constexpr int AnswerCancel = 2;

    // Answers of AskRetry (the Abort/Retry/Ignore message box's buttons).
    static constexpr int AnswerAbort = 3;
    static constexpr int AnswerRetry = 4;
    static constexpr int AnswerIgnore = 5;

    // ShowStatus never passes a count above this, so a 16-bit progress bar
    // can take index and count as they come; the engine scales both for
    // archives with more entries.
    static constexpr std::uint32_t MaxStatusCount = 65535;

    virtual ~CExtractionHost() = default;

    // The wait cursor is shown, the wizard's Back, Next and Finish buttons
    // are disabled, Restart and its hint are hidden.
    virtual void BeginRun() = 0;

    // Dispatches every waiting message and returns when the queue is empty.
    // A close request that arrives here becomes CExtractionEngine::RequestAbort.
    virtual void PumpMessages() = 0;

    // Shows the status line and sets the progress bar to `index` of 0..`count`
    // (count <= MaxStatusCount); the bar is repainted at once.
    virtual void ShowStatus(const std::string& text, std::uint32_t index, std::uint32_t count) = 0;

    // The modal overwrite question (Yes, Yes to All, Skip, Skip All, Cancel)
    // showing `text`; returns one of the Answer* values above, or any other
    // value when the question could not be shown.
    virtual int AskOverwrite(const std::string& text) = 0;

    // A modal message box with a warning icon and Abort, Retry and Ignore;
    // returns AnswerAbort, AnswerRetry or AnswerIgnore.
    virtual int AskRetry(const std::string& text) = 0;

    // A modal message box with a stop icon and an OK button.
    virtual void ShowError(const std::string& text) = 0;

    // Succeeded: the wizard moves on to the finish page. Failed: Back is
    // enabled, Restart and its hint are shown and Restart takes the focus.
    // The wait cursor ends in both cases.
    virtual void EndRun(bool succeeded) = 0;
};
