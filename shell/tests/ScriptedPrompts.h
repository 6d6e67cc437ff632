#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/ShellPrompts.h"

// Answers prompts from a script and records what was asked.
class CScriptedPrompts final : public IShellPrompts {
public:
    PromptAnswer MessageBox(const std::string& text, PromptButtons, PromptIcon) override
    {
        asked.push_back(text);
        if (onAsk) {
            onAsk();
        }
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected prompt: " << text;
            return ANSWER_CANCEL;
        }
        const PromptAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::string AskSavePath(const std::string&) override
    {
        ++nPathPrompts;
        return savePath;
    }
    void SetStatusText(const std::string& text) override { status.push_back(text); }

    std::deque<PromptAnswer> answers;
    // Runs as each message box is shown, to look at the windows under it.
    std::function<void()> onAsk;
    std::vector<std::string> asked;
    std::vector<std::string> status;
    std::string savePath;
    int nPathPrompts = 0;
};
