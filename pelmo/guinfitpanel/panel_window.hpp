// TForm1, the Guinier panel's window on Qt widgets over the window layer: menus, pages with
// the two charts, result labels, memos, status bar and the hidden controls under their
// names; it only shows what the core computes and forwards its events.
#pragma once

#include <QMainWindow>

#include <string>

#include "curve_loading.hpp"
#include "panel_state.hpp"

class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QSpinBox;
class QCheckBox;
class QPushButton;
class QLineEdit;

namespace qw::forms {
class Chart;
}

namespace pelmo::guinfitpanel {

inline constexpr const char* form_caption = "Radius of Gyration";
inline constexpr const char* missing_file_text = "File could not be loaded";

class PanelWindow : public QMainWindow {
 public:
  // The command line's first argument (empty: none) is loaded once the window is shown.
  explicit PanelWindow(std::string argument);

 private:
  void start();
  void open_file();
  void load(const std::string& path);
  void recalculate();
  void about();
  PanelSettings settings() const;
  void show_view();

  std::string argument_;
  SharedSeriesCoefLibrary library_;
  PanelState state_;
  PanelView view_;
  QLabel *label3_, *label5_, *label_points_, *label_srg_limits_, *label_quality_,
      *label_aggregated_;
  QPlainTextEdit *header_memo_, *csv_memo_;
  QTabWidget* pages_;
  QSpinBox* min_interval_;
  QCheckBox *sremot_, *ignore_third_;
  QPushButton* recalculate_;
  QLineEdit *length_weight_, *discrepancy_weight_;
  qw::forms::Chart *chart1_, *chart2_;
  int plot_curve_ = 0, plot_line_ = 0, plot_mean_ = 0;
  int all_points_ = 0, used_ = 0, linear_fit_ = 0, best_fit_ = 0;
};

}  // namespace pelmo::guinfitpanel
