// The Guinier panel's window. Boxes and the open dialog go through the layer, so that a
// script answers them; numbers are shown in the C locale.
#include "panel_window.hpp"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>

#include "forms/chart.hpp"
#include "interval_evaluation.hpp"
#include "qw/layer.hpp"

namespace pelmo::guinfitpanel {

namespace {

// The parent owns the label, so callers never delete it; the object name is set here because Qt
// lookups by name depend on it.
QLabel* named_label(const char* name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

// Keeps only the part after the last separator: "/data/run1.dat" gives "run1.dat", and a path that
// ends in a slash gives an empty name.
std::string base_name(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

std::vector<QPointF> qpoints(const std::vector<SeriesPoint>& points) {
  std::vector<QPointF> result;
  for (const SeriesPoint& p : points) result.emplace_back(p.x, p.y);
  return result;
}

// Runs an event handler; a wait that the session gave up ends the handler quietly.
template <class Handler>
void guarded(Handler handler) {
  // The handlers run inside Qt's signal delivery, which must not be left by an exception, so
  // ProgramEnd stops here. Other exception types still pass through.
  try {
    handler();
  } catch (const qw::ProgramEnd&) {
  }
}

}  // namespace

// Builds every widget once, connects the handlers and leaves loading to start(). The member
// pointers are plain because each widget ends up under a Qt parent, directly, through a layout or
// through addTab. The hidden controls are real widgets too, since settings() reads its values from
// them.
PanelWindow::PanelWindow(std::string argument)
    : argument_(std::move(argument)), library_(series_coef_library_path()) {
  setObjectName("TForm1");
  setWindowTitle(form_caption);
  setFixedSize(745, 530);

  QMenu* file = menuBar()->addMenu("&File");
  auto* open = file->addAction("&Open...");
  open->setObjectName("FileOpen1");
  open->setShortcut(QKeySequence("Ctrl+O"));
  connect(open, &QAction::triggered, this, [this] { guarded([this] { open_file(); }); });
  auto* exit = file->addAction("E&xit");
  exit->setObjectName("FileExit1");
  connect(exit, &QAction::triggered, this, &QWidget::close);
  QMenu* help = menuBar()->addMenu("&Help");
  auto* about_action = help->addAction("&About");
  about_action->setObjectName("HelpAbout");
  connect(about_action, &QAction::triggered, this, [this] { guarded([this] { about(); }); });
  auto* contents = help->addAction("&Contents");
  contents->setObjectName("HelpContents");
  contents->setVisible(false);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  auto* results = new QGridLayout;
  auto* speed = new QPushButton("Open", central);
  speed->setObjectName("SpeedButton1");
  // The button triggers the menu action instead of calling open_file() itself, so both ways in
  // share one guarded handler.
  connect(speed, &QPushButton::clicked, open, &QAction::trigger);
  results->addWidget(speed, 0, 0);
  results->addWidget(named_label("Label6", "Rg=", central), 0, 1);
  label3_ = named_label("Label3", "", central);
  QFont bold = label3_->font();
  bold.setBold(true);
  label3_->setFont(bold);
  results->addWidget(label3_, 0, 2);
  label5_ = named_label("Label5", "", central);
  results->addWidget(label5_, 0, 3);
  label_points_ = named_label("LabelPoints", "", central);
  results->addWidget(label_points_, 1, 1, 1, 2);
  label_srg_limits_ = named_label("LabelSRgLimits", "", central);
  results->addWidget(label_srg_limits_, 1, 3);
  label_quality_ = named_label("LabelQuality", "", central);
  results->addWidget(label_quality_, 1, 4);
  label_aggregated_ = named_label("LabelIsAggregated", "Aggregated", central);
  label_aggregated_->setFont(bold);
  QPalette red = label_aggregated_->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  label_aggregated_->setPalette(red);
  label_aggregated_->hide();
  results->addWidget(label_aggregated_, 0, 4);
  layout->addLayout(results);

  pages_ = new QTabWidget(central);
  pages_->setObjectName("PageControl1");
  // Created without a parent; addTab() below takes ownership. The numbers returned by add_series()
  // are kept because show_view() addresses the series by them.
  chart2_ = new qw::forms::Chart("Chart2", "S", "Log I(S)");
  plot_curve_ = chart2_->add_series("Curve", qw::forms::Chart::Style::points, Qt::blue);
  plot_line_ = chart2_->add_series("y=Ax+B line", qw::forms::Chart::Style::lines, Qt::darkGreen);
  plot_mean_ = chart2_->add_series("MeanPoints", qw::forms::Chart::Style::points, Qt::red);
  chart1_ = new qw::forms::Chart("Chart1", "S**2", "Ln I(S)");
  all_points_ = chart1_->add_series("All points", qw::forms::Chart::Style::points, Qt::gray);
  used_ = chart1_->add_series("Used in calculations", qw::forms::Chart::Style::points, Qt::blue);
  linear_fit_ = chart1_->add_series("Linear fit", qw::forms::Chart::Style::lines, Qt::darkGreen);
  chart1_->add_series("", qw::forms::Chart::Style::lines, Qt::black);
  chart1_->add_series("", qw::forms::Chart::Style::lines, Qt::black);
  best_fit_ = chart1_->add_series("Best linear fit", qw::forms::Chart::Style::lines, Qt::red);
  auto* info = new QWidget;
  auto* info_layout = new QVBoxLayout(info);
  info_layout->addWidget(new QLabel("File comments"));
  header_memo_ = new QPlainTextEdit;
  header_memo_->setObjectName("HeaderMemo");
  header_memo_->setReadOnly(true);
  info_layout->addWidget(header_memo_);
  info_layout->addWidget(new QLabel("Log"));
  csv_memo_ = new QPlainTextEdit;
  csv_memo_->setObjectName("CSVMemo");
  csv_memo_->setReadOnly(true);
  info_layout->addWidget(csv_memo_);
  pages_->addTab(chart2_, "Plot");
  pages_->addTab(chart1_, "Guinier");
  pages_->addTab(info, "Info");
  pages_->setCurrentIndex(1);
  layout->addWidget(pages_);

  // The hidden controls, under their names.
  min_interval_ = new QSpinBox(central);
  min_interval_->setObjectName("MinIntervalCSpinEdit");
  min_interval_->setRange(5, 256);
  min_interval_->setValue(10);
  min_interval_->hide();
  // The interval table depends on the minimum length, so a new value marks it as outdated and the
  // next evaluaterg() call scans again. Nothing is recomputed here: the old results stay on
  // display until then.
  connect(min_interval_, &QSpinBox::valueChanged, this, [this] { state_.evaluated = false; });
  sremot_ = new QCheckBox("So-Smin > Max/3", central);
  sremot_->setObjectName("CheckBoxSRemot");
  sremot_->hide();
  // Uses clicked, not toggled: show_view() sets this box through setChecked(), which emits toggled
  // but not clicked. With toggled, merely displaying a result could discard the table just
  // computed.
  connect(sremot_, &QCheckBox::clicked, this, [this] { state_.evaluated = false; });
  recalculate_ = new QPushButton("Recalculate Rg", central);
  recalculate_->setObjectName("Button1");
  recalculate_->setEnabled(false);
  recalculate_->hide();
  connect(recalculate_, &QPushButton::clicked, this, [this] { guarded([this] { recalculate(); }); });
  ignore_third_ = new QCheckBox("ignore 3rd column", central);
  ignore_third_->setObjectName("Ignore3rdColCheckBox");
  ignore_third_->hide();
  length_weight_ = new QLineEdit("10", central);
  length_weight_->setObjectName("MaskEditLength");
  // The mask is one digit, a fixed point and one digit, with "_" for a blank. It is set before the
  // text, so "10" is laid out as 1.0 and "06" below as 0.6. The weight edits are not connected to
  // state_.evaluated: a new weight keeps the interval table and is picked up by the next
  // settings() call.
  length_weight_->setInputMask("0.0;_");
  length_weight_->setText("10");
  length_weight_->hide();
  discrepancy_weight_ = new QLineEdit("06", central);
  discrepancy_weight_->setObjectName("MaskEditDiscrepancy");
  discrepancy_weight_->setInputMask("0.0;_");
  discrepancy_weight_->setText("06");
  discrepancy_weight_->hide();
  setCentralWidget(central);
  statusBar()->setObjectName("StatusBar1");
  // The command line's file is loaded from the event loop, once the window is up.
  QTimer::singleShot(0, this, [this] { guarded([this] { start(); }); });
}

// Reads the controls afresh on each call, so load() and recalculate() work with the values of that
// moment and no copy has to be kept in step.
PanelSettings PanelWindow::settings() const {
  PanelSettings settings;
  settings.min_interval = min_interval_->value();
  settings.ignore_third_column = ignore_third_->isChecked();
  // The masked edits hold "d.d" without the point: their text read as a number over 10.
  auto weight = [](const QLineEdit* edit) {
    QString digits = edit->text();
    digits.remove('.');
    return digits.toDouble() / 10.0;
  };
  settings.length_weight = weight(length_weight_);
  settings.discrepancy_weight = weight(discrepancy_weight_);
  return settings;
}

// Does nothing without an argument. The lines read here only test that the file is readable;
// load() reads it again by itself. The regular-file test comes first, so a directory is never
// opened for reading.
void PanelWindow::start() {
  if (argument_.empty()) return;
  std::vector<std::string> lines;
  // A file that exists but cannot be read is treated as a missing one.
  if (std::filesystem::is_regular_file(argument_) && read_file_lines(argument_, lines)) {
    load(argument_);
    return;
  }
  // Only the log is replaced. It is shown before the box opens, so the reason is already on the
  // Info page while the box waits. This box is issued directly and not queued in view_.boxes.
  view_.log.clear();
  logline(view_, "File  '" + argument_ + "'  could not be loaded");
  show_view();
  qw::message_box(missing_file_text, std::string(panel_caption));
}

void PanelWindow::open_file() {
  qw::FileRequest request;
  request.filters = {"DATa files (*.dat)", "*.dat", "INTensity files (*.int)", "*.int",
                     "All files (*.*)", "*.*"};
  request.default_extension = "dat";
  const auto answer = qw::open_file_dialog(request);
  // A cancelled dialog gives no answer, and the present curve, title and results stay as they are.
  if (answer) load(answer->path);
}

void PanelWindow::load(const std::string& path) {
  std::vector<std::string> lines;
  // A failed read may have left some lines behind; they are dropped so that loadcurve() gets an
  // empty list and not part of a file. The status bar and the title name the new path in either
  // case.
  if (!read_file_lines(path, lines)) lines.clear();
  statusBar()->showMessage(QString::fromStdString(path));
  setWindowTitle(QString(form_caption) + " - " + QString::fromStdString(base_name(path)));
  // show_view() empties this list only after its last box. If ProgramEnd cuts that loop short, old
  // boxes remain, and without this line they would appear again with the new curve.
  view_.boxes.clear();
  loadcurve(lines, path, settings(), library_, state_, view_);
  show_view();
}

// Works on the curve already held in state_, without reading the file again. While
// state_.evaluated is still true the existing table is reused, so a change of weights alone does
// not cost a new scan.
void PanelWindow::recalculate() {
  view_.boxes.clear();
  evaluaterg(settings(), state_, view_);
  show_view();
}

void PanelWindow::about() {
  // The dialog lives on the stack and owns its labels and button, so all of them go when the
  // function returns, after the modal run has ended.
  QDialog box(this);
  box.setObjectName("TAboutBox");
  box.setWindowTitle("About Guinfit");
  auto* layout = new QVBoxLayout(&box);
  for (const char* text : {"Guinfit", "Version 1.37", "October 2008"}) layout->addWidget(new QLabel(text));
  auto* ok = new QPushButton("OK", &box);
  ok->setObjectName("OKButton");
  connect(ok, &QPushButton::clicked, &box, &QWidget::close);
  layout->addWidget(ok);
  qw::show_modal(&box);
}

// Copies view_ into the widgets in one direction; nothing is read back. Each call rewrites every
// displayed item, so callers change view_ first and call this last.
void PanelWindow::show_view() {
  label3_->setText(QString::fromStdString(view_.label3));
  label5_->setText(QString::fromStdString(view_.label5));
  label_points_->setText(QString::fromStdString(view_.label_points));
  label_srg_limits_->setText(QString::fromStdString(view_.label_srg_limits));
  QPalette palette = label_srg_limits_->palette();
  // The normal colour comes from the window's palette, not the label's: after a red result the
  // label's own palette still holds red, and the label would never change back. The "this->" is
  // needed because the local variable hides palette().
  palette.setColor(QPalette::WindowText, view_.srg_limits_red ? QColor(Qt::red)
                                                              : this->palette().color(QPalette::WindowText));
  label_srg_limits_->setPalette(palette);
  label_quality_->setText(QString::fromStdString(view_.label_quality));
  label_aggregated_->setVisible(view_.aggregated_shown);
  sremot_->setChecked(view_.sremot_checked);
  recalculate_->setEnabled(view_.recalculate_enabled);
  QStringList comments, log;
  for (const std::string& line : view_.comments) comments << QString::fromStdString(line);
  for (const std::string& line : view_.log) log << QString::fromStdString(line);
  header_memo_->setPlainText(comments.join('\n'));
  csv_memo_->setPlainText(log.join('\n'));
  // A series missing from the map yields an empty list, so the chart is handed no points for it
  // instead of being left with those of an earlier result.
  auto series = [&](const char* name) {
    auto it = view_.series.find(name);
    return it == view_.series.end() ? std::vector<QPointF>{} : qpoints(it->second);
  };
  chart2_->set_points(plot_curve_, series(plot_curve_series));
  chart2_->set_points(plot_line_, series(plot_line_series));
  chart2_->set_points(plot_mean_, series(plot_mean_series));
  chart1_->set_points(used_, series(used_series));
  chart1_->set_points(best_fit_, series(best_fit_series));
  // The boxes come after all widgets are updated, so the new results stand behind them. The list
  // is then emptied, or the next refresh would repeat them.
  for (const MessageBox& box : view_.boxes) qw::message_box(box.text, box.caption);
  view_.boxes.clear();
}

}  // namespace pelmo::guinfitpanel
