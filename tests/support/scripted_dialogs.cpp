/*
 * Answers the program's dialogs from a list of expectations that a test queues beforehand. The
 * expect functions append to expected_; each dialog call first records its question in asked_,
 * then has take() remove the first expectation that fits, whose answer goes back to the caller. A
 * question without a match fails the test, and so does an expectation still queued when
 * verifyAndReset runs.
 */
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace farnolia {

namespace {

const char* kindName(QuestionKind kind) {
  switch (kind) {
    case QuestionKind::Message: return "message box";
    case QuestionKind::OpenFile: return "open dialog";
    case QuestionKind::SaveFile: return "save dialog";
    case QuestionKind::Color: return "colour dialog";
  }
  return "dialog";
}

}  // namespace

ScriptedDialogs& ScriptedDialogs::expectMessage(const std::string& title, int answer,
                                                std::optional<std::string> prompt) {
  Expectation e;
  e.kind = QuestionKind::Message;
  e.title = title;
  e.prompt = std::move(prompt);
  e.answer = answer;
  expected_.push_back(std::move(e));
  return *this;
}

// The style is set on the entry that expectMessage has just appended. take() does not look at it,
// so a box with the right title but another icon still uses up the expectation, and messageBox
// then reports both styles.
ScriptedDialogs& ScriptedDialogs::expectWarning(const std::string& title) {
  expectMessage(title, msgbox::kOk);
  expected_.back().style = msgbox::kOkOnly | msgbox::kExclamation;
  return *this;
}

ScriptedDialogs& ScriptedDialogs::expectOpenFile(const std::string& path,
                                                 std::optional<std::string> title) {
  Expectation e;
  e.kind = QuestionKind::OpenFile;
  e.title = std::move(title);
  e.path = path;
  expected_.push_back(std::move(e));
  return *this;
}

ScriptedDialogs& ScriptedDialogs::expectSaveFile(const std::string& path,
                                                 std::optional<std::string> title) {
  Expectation e;
  e.kind = QuestionKind::SaveFile;
  e.title = std::move(title);
  e.path = path;
  expected_.push_back(std::move(e));
  return *this;
}

ScriptedDialogs& ScriptedDialogs::expectColor(std::optional<RgbColor> color) {
  // Filled in place: moving a local whose optional texts were never set makes GCC 12 warn
  // that they may be read uninitialised.
  Expectation& e = expected_.emplace_back();
  e.kind = QuestionKind::Color;
  e.color = color;
  return *this;
}

// Attaches to the newest expectation, so it has to follow directly on the expect call it belongs
// to.
ScriptedDialogs& ScriptedDialogs::whileShown(std::function<void()> meanwhile) {
  if (expected_.empty()) {
    ADD_FAILURE() << "whileShown without a dialog expected";
  } else {
    expected_.back().meanwhile = std::move(meanwhile);
  }
  return *this;
}

std::vector<std::string> ScriptedDialogs::messageTitles() const {
  std::vector<std::string> titles;
  for (const AskedQuestion& q : asked_) {
    if (q.kind == QuestionKind::Message) titles.push_back(q.title);
  }
  return titles;
}

std::size_t ScriptedDialogs::pendingExpectations() const { return expected_.size(); }

// The test main calls this at the start and end of each test, so no expectation or recorded
// question carries over into the next one.
void ScriptedDialogs::verifyAndReset() {
  for (const Expectation& e : expected_) {
    ADD_FAILURE() << "Expected a " << kindName(e.kind) << " that was never shown"
                  << (e.title ? ", title \"" + *e.title + "\"" : std::string())
                  << (e.prompt ? ", prompt \"" + *e.prompt + "\"" : std::string());
  }
  expected_.clear();
  asked_.clear();
}

// An unset title or prompt matches anything, and the earliest match wins. Two expectations with
// the same title are therefore used in the order queued, while different ones may be asked in any
// order: with an open dialog queued before a message, a message box skips the first entry and
// takes the second.
std::optional<ScriptedDialogs::Expectation> ScriptedDialogs::take(QuestionKind kind,
                                                                  const std::string& title,
                                                                  const std::string& prompt) {
  const auto matches = [&](const Expectation& e) {
    return e.kind == kind && (!e.title || *e.title == title) && (!e.prompt || *e.prompt == prompt);
  };
  const auto found = std::find_if(expected_.begin(), expected_.end(), matches);
  if (found == expected_.end()) return std::nullopt;
  // Copied out first, because erase invalidates the iterator.
  Expectation taken = *found;
  expected_.erase(found);
  return taken;
}

int ScriptedDialogs::messageBox(const std::string& prompt, int style, const std::string& title) {
  asked_.push_back({QuestionKind::Message, title, prompt, style, {}, 0});
  if (auto e = take(QuestionKind::Message, title, prompt)) {
    if (e->style && *e->style != style) {
      ADD_FAILURE() << "Message box \"" << title << "\" shown with style " << style
                    << " instead of " << *e->style << "; prompt \"" << prompt << "\"";
    }
    // The expectation has already left expected_ and e is a separate copy, so the callback may
    // itself raise dialogs or queue expectations without disturbing this answer.
    if (e->meanwhile) e->meanwhile();
    return e->answer;
  }
  ADD_FAILURE() << "Unexpected message box: title \"" << title << "\", prompt \"" << prompt
                << "\", style " << style;
  // ADD_FAILURE does not stop the test, so the calling code runs on and needs an answer that fits
  // its buttons.
  return msgbox::firstAnswerOf(style);
}

// File dialogs have no prompt, so an empty one is passed; file expectations leave theirs unset,
// which matches it.
std::string ScriptedDialogs::fileAnswer(QuestionKind kind, const FileDialogRequest& request) {
  asked_.push_back({kind, request.title, {}, 0, request, 0});
  if (auto e = take(kind, request.title, {})) return e->path;
  ADD_FAILURE() << "Unexpected " << kindName(kind) << ": title \"" << request.title
                << "\", folder \"" << request.initialFolder << "\", filter \"" << request.filter
                << "\"";
  return {};
}

std::string ScriptedDialogs::openFile(const FileDialogRequest& request) {
  return fileAnswer(QuestionKind::OpenFile, request);
}

std::string ScriptedDialogs::saveFile(const FileDialogRequest& request) {
  return fileAnswer(QuestionKind::SaveFile, request);
}

std::optional<RgbColor> ScriptedDialogs::chooseColor(RgbColor initial) {
  asked_.push_back({QuestionKind::Color, {}, {}, 0, {}, initial});
  if (auto e = take(QuestionKind::Color, {}, {})) return e->color;
  ADD_FAILURE() << "Unexpected colour dialog, initial colour " << initial;
  return std::nullopt;
}

// Built on the first call and shared by every caller, so tests queue on the same object the
// program asks.
ScriptedDialogs& dialogs() {
  static ScriptedDialogs scripted;
  return scripted;
}

}  // namespace farnolia
