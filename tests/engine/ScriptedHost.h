/*
 * Each override appends a line to m_calls and, for statuses, questions, errors and results, also
 * to a list of its own. A test can check the whole order of calls or just one kind. The two Ask
 * methods take answers from separate queues, so overwrite and retry answers are scripted
 * independently. m_onPump lets a test act in the middle of a run, keyed by the pump count.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ExtractionHost.h"

// A host without a user interface: records every call in order and answers
// the questions from a script. A question that the script did not expect
// fails the test and gets the answer "none" (0).
class CScriptedHost : public CExtractionHost {
public:
    // One ShowStatus call as received; index and count are stored unchecked so a test can compare
    // the progress numbers.
    struct CStatus {
        std::string m_strText;
        std::uint32_t m_nIndex;
        std::uint32_t m_nCount;
    };

    void BeginRun() override { m_calls.emplace_back("BeginRun"); }

    // The count goes up before m_onPump sees it, so the first pump is number 1; the hook runs
    // inside this call, while the run is still in progress.
    void PumpMessages() override {
        m_calls.emplace_back("PumpMessages");
        ++m_nPumps;
        if (m_onPump) {
            m_onPump(m_nPumps);
        }
    }

    void ShowStatus(const std::string& text, std::uint32_t index, std::uint32_t count) override {
        m_calls.push_back("ShowStatus " + text);
        m_statuses.push_back({text, index, count});
    }

    // The question is recorded before an answer is taken, so it shows in the record even when the
    // script has run out.
    int AskOverwrite(const std::string& text) override {
        m_calls.push_back("AskOverwrite " + text);
        m_overwriteQuestions.push_back(text);
        return Next(m_overwriteAnswers, "AskOverwrite " + text);
    }

    int AskRetry(const std::string& text) override {
        m_calls.push_back("AskRetry " + text);
        m_retryQuestions.push_back(text);
        return Next(m_retryAnswers, "AskRetry " + text);
    }

    void ShowError(const std::string& text) override {
        m_calls.push_back("ShowError " + text);
        m_errors.push_back(text);
    }

    void EndRun(bool succeeded) override {
        m_calls.push_back(succeeded ? "EndRun succeeded" : "EndRun failed");
        m_results.push_back(succeeded);
    }

    // Forgets what earlier runs recorded; the script stays.
    void ClearRecord() {
        // The pump count restarts too, so the next run's pumps are numbered from 1 again; answers
        // not yet used carry over.
        m_calls.clear();
        m_statuses.clear();
        m_overwriteQuestions.clear();
        m_retryQuestions.clear();
        m_errors.clear();
        m_results.clear();
        m_nPumps = 0;
    }

    [[nodiscard]] bool ShowedStatus(const std::string& text) const {
        for (const CStatus& status : m_statuses) {
            if (status.m_strText == text) {
                return true;
            }
        }
        return false;
    }

    // The script.
    std::deque<int> m_overwriteAnswers;
    std::deque<int> m_retryAnswers;
    std::function<void(int pumpNumber)> m_onPump;

    // The record.
    std::vector<std::string> m_calls;
    std::vector<CStatus> m_statuses;
    std::vector<std::string> m_overwriteQuestions;
    std::vector<std::string> m_retryQuestions;
    std::vector<std::string> m_errors;
    std::vector<bool> m_results;
    int m_nPumps = 0;

private:
    // Answers are taken from the front, in scripted order. ADD_FAILURE does not stop the test, so
    // the engine goes on with 0.
    static int Next(std::deque<int>& answers, const std::string& question) {
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << question;
            return 0;
        }
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
};
