/*
 * Asks the user for one number within limits and leaves it in numberEntryRequest, the shared
 * record that the window is built from, the check reads and OK writes. The request must therefore
 * be filled in before the window is constructed. installNumberEntryWindow hooks the window into
 * showNumberEntryWindow, and askNumberOnPress makes a text box run a callback on a press instead
 * of taking the press itself.
 */
#include "shell/frm_number_entry.h"

#include <cmath>
#include <optional>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/number_text.h"
#include "pattern/helpers.h"
#include "platform/modal.h"
#include "platform/twips_layout.h"

namespace farnolia {

namespace {

constexpr const char* kInvalidTitle = "Invalid Entry";
constexpr const char* kTitle = "Enter Number";

bool refuse(const std::string& prompt) {
  askUser(kInvalidTitle, prompt, "OK", "", "");
  return false;
}

QString limitText(const char* label, double value) {
  return QString::fromStdString(std::string(label) + formatGeneral(value));
}

// The cast holds only for key events, so asksForNumber tests the type first. The modifiers count
// as navigation because Shift+Tab starts with a key press of Shift alone; without them here, the
// number entry would open before Key_Backtab arrived.
bool isNavigationKey(const QEvent& event) {
  switch (static_cast<const QKeyEvent&>(event).key()) {
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
      return true;
    default:
      return false;
  }
}

class NumberFieldFilter : public QObject {
 public:
  // The box is the filter's parent and deletes it, so askNumberOnPress keeps no pointer to it.
  NumberFieldFilter(QLineEdit* box, std::function<void()> ask) : QObject(box), ask_(std::move(ask)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!asksForNumber(*event)) return QObject::eventFilter(watched, event);
    ask_();
    return true;  // the number entry took the value; the key or click goes no further
  }

 private:
  std::function<void()> ask_;
};

}  // namespace

bool asksForNumber(const QEvent& event) {
  if (event.type() == QEvent::MouseButtonPress) return true;
  return event.type() == QEvent::KeyPress && !isNavigationKey(event);
}

void askNumberOnPress(QLineEdit* box, std::function<void()> ask) {
  box->installEventFilter(new NumberFieldFilter(box, std::move(ask)));
}

bool validateNumberEntry(const std::string& text) {
  const NumberEntryRequest& request = numberEntryRequest;
  if (const std::optional<std::string> refusal = numberEntryRefusal(
          text, request.minimum, request.maximum, request.integerOnly != 0)) {
    return refuse(*refusal);
  }
  return true;
}

frmNumberEntry::frmNumberEntry() {
  setObjectName("frmNumberEntry");
  const std::string& fieldName = numberEntryRequest.fieldName;
  // For a field named Width the title is "Enter Number - Width"; without a name it is plain "Enter
  // Number".
  setWindowTitle(QString::fromStdString(fieldName.empty() ? std::string(kTitle)
                                                          : std::string(kTitle) + " - " + fieldName));
  auto* layout = new QVBoxLayout(this);
  lblField = new QLabel(QString::fromStdString(fieldName), this);
  lblField->setObjectName("lblField");
  lblField->setVisible(!fieldName.empty());
  layout->addWidget(lblField);
  layout->addWidget(new QLabel("Enter a number within the following limits:", this));
  lblMax = new QLabel(limitText("Maximum: ", numberEntryRequest.maximum), this);
  lblMin = new QLabel(limitText("Minimum: ", numberEntryRequest.minimum), this);
  txtNumber = new QLineEdit(QString::fromStdString(formatGeneral(numberEntryRequest.defaultValue)), this);
  txtNumber->setObjectName("txtNumber");
  txtNumber->setAlignment(Qt::AlignRight);
  layout->addWidget(lblMax);
  layout->addWidget(lblMin);
  layout->addWidget(txtNumber);
  auto* buttons = new QHBoxLayout;
  btnOK = new QPushButton("OK", this);
  btnCancel = new QPushButton("Cancel", this);
  // QDialog would otherwise let Enter press a default button on top of returnPressed, and
  // btnOK_Click could run twice for one key.
  btnOK->setAutoDefault(false);
  btnCancel->setAutoDefault(false);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  // The title names the field asked for: the box is wide enough to show it whole.
  setMinimumWidth(titleBarWidth(windowTitle()));
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOK_Click(); });
  connect(txtNumber, &QLineEdit::returnPressed, this, [this] { btnOK_Click(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// A refused entry leaves the window open and enteredValue as it was; the conversion runs only on
// text that passed the check.
void frmNumberEntry::btnOK_Click() {
  const std::string text = txtNumber->text().toStdString();
  if (!validateNumberEntry(text)) return;
  numberEntryRequest.enteredValue = wholeNumber(text);
  accept();
}

void installNumberEntryWindow() {
  showNumberEntryWindow = [] {
    // A new window for each call, so that title, limits and default come from the request as it
    // stands at that moment.
    frmNumberEntry window;
    showModal(window);
  };
}

}  // namespace farnolia
