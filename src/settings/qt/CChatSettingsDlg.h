#pragma once
// The "Chat" page of the settings sheet: signalling of new chat messages and
// its repetition. Maps ChatPage onto widgets. UI thread only.
#include <QWidget>

#include "settings/ChatPage.h"

class QCheckBox;

namespace deskwand {

class CChatSettingsDlg final : public QWidget {
 public:
  CChatSettingsDlg(ChatPage& page, int scale, QWidget* parent = nullptr);

  void OnInitDialog();
  void ShowHelp();

 private:
  void Exchange();

  ChatPage& page_;
  QCheckBox* signal_;
  QCheckBox* repeat_;
};

}  // namespace deskwand
