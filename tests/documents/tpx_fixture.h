#pragma once

// What the tests of the pattern-with-header file share: a pattern set up from segments, the
// header dialog answered by script, fixed offset draws.

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <string>
#include <vector>

#include "document_fixture.h"
#include "documents/frm_pattern_header.h"
#include "documents/pattern_header.h"
#include "documents/tpx_file.h"
#include "pattern/segment_store.h"
#include "platform/modal.h"

namespace farnolia {

inline Segment tpxSegment(std::int32_t linetype, std::vector<float> points, std::int32_t colour) {
  Segment s;
  s.linetype = linetype;
  s.Vx1 = points[0], s.Vy1 = points[1], s.Hx1 = points[2], s.Hy1 = points[3];
  s.Hx2 = points[4], s.Hy2 = points[5], s.Vx2 = points[6], s.Vy2 = points[7];
  s.setColor(colour);
  return s;
}

// The two segments of the fixture two_segments.tpx, as they are before writing.
inline std::vector<Segment> twoFixtureSegments() {
  return {tpxSegment(ltLine, {-3.2f, 0, 1, 2, 3, 4, 12.5f, 12.25f}, 255),
          tpxSegment(ltArc, {10, 20, 15, 25, 15, 25, 30, 40}, 0x00FF00)};
}

inline const PatternHeaderFields kFixtureHeaderFields{"Heart", "A. Quilter",
                                                      "(c) 2026 A. Quilter", false, ""};

inline void setLayer(const std::vector<Segment>& segments) {
  adjustSegmentCount(0);
  adjustSegmentCount(static_cast<std::int32_t>(segments.size()));
  for (std::size_t i = 0; i < segments.size(); ++i) {
    patternSegment(static_cast<std::int32_t>(i)) = segments[i];
  }
}

// Every showing of the header dialog gets these fields and OK; what the Copyright field held
// when it opened goes to *prefill.
inline void answerHeaderDialog(const PatternHeaderFields& fields, std::string* prefill = nullptr) {
  onModalShown("frmPatternHeader", [fields, prefill](QWidget& window) {
    auto& dialog = static_cast<frmPatternHeader&>(window);
    if (prefill) *prefill = dialog.txtCopyrightInformation->toPlainText().toStdString();
    dialog.txtPatternName->setText(QString::fromStdString(fields.title));
    dialog.txtArtistName->setText(QString::fromStdString(fields.artist));
    dialog.txtCopyrightInformation->setPlainText(QString::fromStdString(fields.copyright));
    if (dialog.chkPasswordProtection->isChecked() != fields.passwordProtection) {
      dialog.chkPasswordProtection->click();
    }
    dialog.txtEditPassword->setText(QString::fromStdString(fields.password));
    dialog.cmdOK->click();
  });
}

inline void cancelHeaderDialog() {
  onModalShown("frmPatternHeader",
               [](QWidget& window) { static_cast<frmPatternHeader&>(window).cmdCancel->click(); });
}

inline void drawOffsets(std::int32_t draw) {
  setTpxRandomSource([draw] { return draw; });
}

}  // namespace farnolia
