#pragma once

// The dialog answerer every test runs with. A question that no expectation covers fails the
// test with its title and prompt and gets the first button's answer (or a cancelled file or
// colour dialog). Expectations left unused at the end of a test fail it too.
//
//   dialogs().expectMessage("Save Quilt Reminder", msgbox::kNo);
//   dialogs().expectSaveFile("/tmp/x/quilt.qlt");
//   ... run the code ...
//   EXPECT_EQ(dialogs().asked().size(), 2u);

#include "platform/dialogs.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace farnolia {

enum class QuestionKind { Message, OpenFile, SaveFile, Color };

// One question the code under test asked, in the order asked.
struct AskedQuestion {
  QuestionKind kind = QuestionKind::Message;
  std::string title;
  std::string prompt;               // message boxes only
  int style = 0;                    // message boxes only
  FileDialogRequest request;        // file dialogs only
  RgbColor initialColor = 0;        // colour dialog only
};

class ScriptedDialogs : public DialogBackend {
 public:
  // A message box with this title (and, when given, exactly this prompt) gets `answer`.
  ScriptedDialogs& expectMessage(const std::string& title, int answer,
                                 std::optional<std::string> prompt = std::nullopt);
  // A warning (OK only, with the warning icon: a file not saved, for one) with this title; a
  // message of that title shown with another icon or other buttons fails the test.
  ScriptedDialogs& expectWarning(const std::string& title);
  // The next open/save dialog (with this title, when given) returns `path`; "" cancels it.
  ScriptedDialogs& expectOpenFile(const std::string& path,
                                  std::optional<std::string> title = std::nullopt);
  ScriptedDialogs& expectSaveFile(const std::string& path,
                                  std::optional<std::string> title = std::nullopt);
  // The next colour dialog returns `color`; nullopt cancels it.
  ScriptedDialogs& expectColor(std::optional<RgbColor> color);
  // What the user does elsewhere while the dialog last expected stands (a key pressed at the
  // machine, time passing), before it is answered.
  ScriptedDialogs& whileShown(std::function<void()> meanwhile);

  const std::vector<AskedQuestion>& asked() const { return asked_; }
  // Titles of the message boxes asked, in order.
  std::vector<std::string> messageTitles() const;
  std::size_t pendingExpectations() const;

  // Fails the current test for every unused expectation, then forgets everything.
  void verifyAndReset();

  int messageBox(const std::string& prompt, int style, const std::string& title) override;
  std::string openFile(const FileDialogRequest& request) override;
  std::string saveFile(const FileDialogRequest& request) override;
  std::optional<RgbColor> chooseColor(RgbColor initial) override;

 private:
  struct Expectation {
    QuestionKind kind = QuestionKind::Message;
    std::optional<std::string> title;
    std::optional<std::string> prompt;
    int answer = 0;
    std::optional<int> style;
    std::string path;
    std::optional<RgbColor> color;
    std::function<void()> meanwhile;
  };
  std::optional<Expectation> take(QuestionKind kind, const std::string& title,
                                  const std::string& prompt);
  std::string fileAnswer(QuestionKind kind, const FileDialogRequest& request);

  std::vector<Expectation> expected_;
  std::vector<AskedQuestion> asked_;
};

// The answerer installed by the test main.
ScriptedDialogs& dialogs();

}  // namespace farnolia
