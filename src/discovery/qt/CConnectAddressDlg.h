#pragma once
// "Connect to address...": the desk address typed by the user, for networks
// where no heartbeat arrives. The last addresses typed are offered in the
// box; the typed text must be an address a desk can have before the dialog
// ends with 1. Escape and close end it with 2, connecting nothing.
//
// Threads: UI thread.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/qt/FullFaceDialog.h"

class QComboBox;
class QLabel;

namespace deskwand {

class CConnectAddressDlg final : public FullFaceDialog {
 public:
  // `recent`: addresses in network order, newest first.
  CConnectAddressDlg(const std::vector<uint32_t>& recent, QWidget* parent);

  // The typed address once the dialog ended with 1.
  std::optional<uint32_t> address() const { return address_; }
  QComboBox* addressBox() const { return box_; }
  QLabel* problemLabel() const { return problem_; }

 protected:
  void onIdOk() override;

 private:
  QComboBox* box_;
  QLabel* problem_;
  std::optional<uint32_t> address_;
};

}  // namespace deskwand
