#pragma once
// "Settings": one longer help text (the settings pages' help), shown as plain
// text, line feeds and all. UI thread only.
#include <QString>

#include "platform/qt/FullFaceDialog.h"

class QLabel;

namespace deskwand {

class CHelpTextDlg final : public FullFaceDialog {
 public:
  CHelpTextDlg(QWidget* parent, const QString& text);

  QString text() const { return text_; }

 private:
  QString text_;
};

// Shows `text` in a CHelpTextDlg over `parent` until its ok.
void ShowHelpText(QWidget* parent, const std::string& text);

}  // namespace deskwand
