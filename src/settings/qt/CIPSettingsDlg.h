#pragma once
// The "Current IPs" page of the settings sheet: the handheld's own addresses,
// taken when the page is first shown. UI thread only.
#include <QWidget>

#include "settings/CurrentIpsPage.h"

class QLabel;

namespace deskwand {

class CIPSettingsDlg final : public QWidget {
 public:
  CIPSettingsDlg(CurrentIpsPage& page, int scale, QWidget* parent = nullptr);

  void OnInitDialog();
  void ShowHelp();

 private:
  CurrentIpsPage& page_;
  QLabel* addresses_;
};

}  // namespace deskwand
