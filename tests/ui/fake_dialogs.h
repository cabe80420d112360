#pragma once
// Answers the window's dialogs from a script and records what it asked.

#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

#include "ui/user_dialogs.h"

namespace tabulome::ui::testing {

class FakeDialogs : public UserDialogs {
public:
    void message(QWidget*, const QString& text) override {
        messages << text;
        if (on_message) on_message();
    }
    bool confirm(QWidget*, const QString& text) override {
        questions << text;
        if (confirm_answers.empty()) return false;
        const bool answer = confirm_answers.front();
        confirm_answers.pop_front();
        return answer;
    }
    std::optional<QString> choose_folder(QWidget*, const FolderRequest& request) override {
        folder_requests.push_back(request);
        return next(folders);
    }
    std::optional<QString> save_file(QWidget*, const SaveRequest& request) override {
        save_requests.push_back(request);
        return next(save_paths);
    }

    QStringList messages;
    QStringList questions;             // asked with OK and Cancel
    std::deque<bool> confirm_answers;  // true: OK; none left answers Cancel
    std::deque<QString> folders;       // an empty one cancels the chooser
    std::deque<QString> save_paths;    // an empty one cancels the dialog
    std::vector<FolderRequest> folder_requests;
    std::vector<SaveRequest> save_requests;
    std::function<void()> on_message;  // looks at the window while a message is up

private:
    static std::optional<QString> next(std::deque<QString>& answers) {
        if (answers.empty()) return std::nullopt;
        const QString answer = answers.front();
        answers.pop_front();
        if (answer.isEmpty()) return std::nullopt;
        return answer;
    }
};

}  // namespace tabulome::ui::testing
