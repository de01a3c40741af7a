#pragma once
// "Help": the desks-list page, or while a desk screen is shown the six
// hardware-button pages, as tabs of a full-face dialog. The pages are fixed
// when the sheet is built. UI thread only.
#include "platform/qt/FullFaceDialog.h"

class QTabWidget;

namespace deskwand {

class CMainHelpSheet final : public FullFaceDialog {
 public:
  // `deskScreenShown`: the main window's desks list is not visible.
  CMainHelpSheet(QWidget* parent, bool deskScreenShown);

  QTabWidget* tabs() const { return tabs_; }

 private:
  QTabWidget* tabs_;
};

}  // namespace deskwand
