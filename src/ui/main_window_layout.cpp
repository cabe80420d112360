// The controls of the main window at their places, with their captions,
// fonts, hints and initial states.

#include <QCheckBox>
#include <QDate>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include "output/name_trimming.h"
#include "ui/corner_label.h"
#include "ui/grid_model.h"
#include "ui/group_column_model.h"
#include "ui/guide_frame.h"
#include "ui/help_texts.h"
#include "ui/main_window.h"
#include "ui/tooltip_style.h"
#include "ui/up_down.h"

namespace tabulome::ui {

namespace {

// kRed is the default outline colour of the guide frames built by frame(); kNavy is passed only
// for the manual_repl_list_active frame in the lower page.
const QColor kRed(255, 0, 0);
const QColor kNavy(0, 0, 128);


// Returns the same pointer with its own type, so a new control can be created, named and
// positioned in one expression and stored straight into a typed member. Coordinates are absolute
// pixels in the parent, and no layout manager moves them afterwards.
template <class Control>
Control* place(Control* control, const char* name, int x, int y, int width, int height) {
    // Every name passed in is a plain ASCII literal equal to the member it is stored in, so
    // Latin-1 conversion keeps it unchanged.
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(x, y, width, height);
    return control;
}

// Starts from the widget's current font, so the family and other settings it inherited stay unless
// a non-empty family is given. The size is set in pixels rather than points, so captions keep the
// same pixel size, and so fit their fixed rectangles, whatever the screen resolution.
void set_font(QWidget* widget, int pixels, bool bold, const QString& family = {}) {
    QFont font = widget->font();
    if (!family.isEmpty()) font.setFamily(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    widget->setFont(font);
}

// The w and h arguments are only provisional: adjustSize() replaces them with the text's size
// hint. Only x and y are kept. An empty caption (Label9, numOfColsPreview_label) therefore leaves
// a nearly zero-width label unless a minimum width is set afterwards.
QLabel* label(QWidget* parent, const char* name, int x, int y, int w, int h, const QString& text) {
    auto* l = place(new QLabel(text, parent), name, x, y, w, h);
    // Labels take the width their text needs, as the design's auto-sized labels do.
    l->adjustSize();
    // Re-applies the requested top-left corner after the resize, so the label stays anchored at
    // (x, y).
    l->move(x, y);
    return l;
}

// Sets the checked and enabled states only, without emitting anything to code connected later. The
// tooltip is installed only when a hint is given; an empty hint leaves the box without one.
QCheckBox* check_box(QWidget* parent, const char* name, int x, int y, int w, int h, const QString& text, bool checked,
                     bool enabled, const QString& hint = {}) {
    auto* box = place(new QCheckBox(text, parent), name, x, y, w, h);
    box->setChecked(checked);
    box->setEnabled(enabled);
    if (!hint.isEmpty()) set_hint(box, hint);
    return box;
}

QPushButton* button(QWidget* parent, const char* name, int x, int y, int w, int h, const QString& text, bool enabled,
                    const QString& hint = {}) {
    // A disabled button still shows its tooltip text set here, but it takes no clicks until
    // something enables it.
    auto* b = place(new QPushButton(text, parent), name, x, y, w, h);
    b->setEnabled(enabled);
    if (!hint.isEmpty()) set_hint(b, hint);
    return b;
}

// Removes the inner text margins so that characters fit in fields as narrow as 17 to 33 pixels,
// such as the separator and percentage edits.
QLineEdit* edit(QWidget* parent, const char* name, int x, int y, int w, int h, const QString& text, bool enabled,
                const QString& hint = {}) {
    auto* e = place(new QLineEdit(text, parent), name, x, y, w, h);
    e->setEnabled(enabled);
    e->setTextMargins(0, 0, 0, 0);
    if (!hint.isEmpty()) set_hint(e, hint);
    return e;
}

// lower() puts the frame beneath all siblings created before it, so the control drawn inside its
// rectangle covers the middle and only a border ring stays visible. For example, Image_openPLGS
// spans x 0–145 and y 64–105 around openPLGS at x 8–137 and y 72–97, which leaves an 8-pixel ring
// on each side.
GuideFrame* frame(QWidget* parent, const char* name, int x, int y, int w, int h, bool visible, QColor colour = kRed) {
    auto* f = place(new GuideFrame(colour, parent), name, x, y, w, h);
    f->setVisible(visible);
    f->lower();
    return f;
}

QFrame* panel(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* p = place(new QFrame(parent), name, x, y, w, h);
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Raised);
    // Opaque, so that a guide frame behind it shows only as a border.
    p->setAutoFillBackground(true);
    return p;
}

// Used for the help texts and the Ausgabe box. The user can select and scroll the text but not
// edit it.
QPlainTextEdit* memo(QWidget* parent, const char* name, int x, int y, int w, int h, const QString& text) {
    auto* m = place(new QPlainTextEdit(text, parent), name, x, y, w, h);
    m->setReadOnly(true);
    // With the scroll bar always shown, the text width does not change when the content grows past
    // the visible height, so lines do not rewrap.
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return m;
}

// Columns start 120 px wide and can be dragged by the user down to 8 px. Rows are fixed at 24 px.
// Turning word wrap off keeps every cell to a single line, so long names are cut rather than
// making rows taller.
QTableView* grid_view(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* view = place(new QTableView(parent), name, x, y, w, h);
    view->horizontalHeader()->setDefaultSectionSize(120);
    view->horizontalHeader()->setMinimumSectionSize(8);
    view->verticalHeader()->setDefaultSectionSize(24);
    view->verticalHeader()->setMinimumSectionSize(8);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->setWordWrap(false);
    return view;
}

}  // namespace

QString TForm1::standard_folder() const {
    // Builds the root from the current year at each call, so the path follows the system clock, in
    // the form Z:\QTOF\<year>\Expression with no trailing backslash. The doubled backslashes in
    // the literals are C++ escapes for single ones.
    return QStringLiteral("Z:\\QTOF\\") + QString::number(QDate::currentDate().year()) + QStringLiteral("\\Expression");
}

// Creates every control of the file-selection half of the window directly on content_ at fixed
// pixel positions. Creation order sets the stacking order, because later siblings are drawn above
// earlier ones. Controls later in the workflow start disabled or hidden, and of the guide frames
// only the first steps' ones start visible.
void TForm1::build_upper_page() {
    QWidget* page = content_;
    Label13 = label(page, "Label13", 8, 8, 314, 59, QStringLiteral("Tabulome"));
    // Prefers Verdana and falls back to DejaVu Sans when Verdana is not installed.
    set_font(Label13, 48, true, QFontDatabase::families().contains(QStringLiteral("Verdana")) ? QStringLiteral("Verdana")
                                                                                              : QStringLiteral("DejaVu Sans"));
    // Needed again because label() sized the caption with the default font before the 48-pixel
    // bold font was applied.
    Label13->adjustSize();
    HelpBtn1 = button(page, "HelpBtn1", 448, 16, 81, 25, QStringLiteral("HELP (part I)"), true, QStringLiteral("Show help."));
    set_font(HelpBtn1, 11, true);
    Beginner_mode = check_box(page, "Beginner_mode", 448, 48, 105, 17, QStringLiteral("Beginner mode"), true, true,
                              QStringLiteral("If enabled tooltips for all fields and buttons will appear much faster and "
                                             "the red frames will show you where to click."));

    // Children of this panel use coordinates relative to the panel, so (16, 8) sits 16 px right of
    // and 8 px below its corner at (720, 16) on the page.
    Expert_Options = panel(page, "Expert_Options", 720, 16, 273, 65);
    expert_options_label = label(Expert_Options, "expert_options_label", 16, 8, 72, 13, QStringLiteral("Expert Options"));
    use_diff_sep = check_box(Expert_Options, "use_diff_sep", 24, 24, 145, 17, QStringLiteral("use different separator"), false,
                             true,
                             QStringLiteral("Check this field if the columns in the input file are not separated by a "
                                            "comma and choose the appropriate character in the field to the right."));
    // The separator field and the Tab button start disabled, and their checkbox use_diff_sep
    // starts unchecked. The same pairing holds for Header_comma_replacer and
    // replace_header_commas.
    diff_separator = edit(Expert_Options, "diff_separator", 184, 24, 33, 21, QStringLiteral(";"), false,
                          QStringLiteral("Enter here the character that separates the columns in the input files."));
    sep_tab = button(Expert_Options, "sep_tab", 224, 24, 41, 17, QStringLiteral("Tab"), false,
                     QStringLiteral("Use the tabulator character as column separator."));
    replace_header_commas = check_box(
        Expert_Options, "replace_header_commas", 24, 40, 153, 17, QStringLiteral("replace header commas by"), false, true,
        QStringLiteral("Check this box if the inputfile contains commas. Due to an internal routine, commas by default "
                       "are treated as column separators, thus replacing them by another character is necessary."));
    Header_comma_replacer = edit(Expert_Options, "Header_comma_replacer", 184, 40, 33, 21, QStringLiteral("."), false,
                                 QStringLiteral("Enter here the character commas should be exchanged against."));

    // This guide frame and Image_search_string are the only guide frames in the upper page that
    // start visible, and they outline the first two steps: the folder button and the search field.
    Image_openPLGS = frame(page, "Image_openPLGS", 0, 64, 145, 41, true);
    openPLGS = button(page, "openPLGS", 8, 72, 129, 25, QStringLiteral("open PLGS folder"), true,
                      QStringLiteral("open data folder ([QTOF-Server]\\QTOF\\[year]\\Expression\\[name]\\PLGS_Output)"));
    set_font(openPLGS, 13, true);
    Label14 = label(page, "Label14", 160, 76, 53, 13, QStringLiteral("search for:"));
    // The frame spans x 216–409 and y 64–105. The edit inside it spans x 224–401 and y 72–93,
    // which leaves 8 px on the left, right and top and 12 px below.
    Image_search_string = frame(page, "Image_search_string", 216, 64, 193, 41, true);
    PLGS_searchString = edit(page, "PLGS_searchString", 224, 72, 177, 21, QStringLiteral("*final_protein.csv"), true,
                             QStringLiteral("search string for filename. Use \"*\" as a wildcard to replace one or more "
                                            "characters."));
    use_standard_folder = check_box(page, "use_standard_folder", 8, 105, 201, 15, QStringLiteral("Use folder"), true, true,
                                    QStringLiteral("Use standard folder as root. Uncheck to choose other locations on "
                                                   "the hard disk."));
    autoselfile = check_box(page, "autoselfile", 216, 105, 105, 15, QStringLiteral("autoselect all files"), true, true,
                            QStringLiteral("If enabled, automatically selects all files after searching. Can also be "
                                           "used to select all files in the list."));

    // Extended selection gives the usual Ctrl-click and Shift-click multi-select of file managers.
    // Uniform item sizes let the view skip measuring every row of a long file list. The list
    // starts disabled.
    PLGS_files = place(new QListWidget(page), "PLGS_files", 8, 120, 985, 268);
    PLGS_files->setSelectionMode(QAbstractItemView::ExtendedSelection);
    PLGS_files->setUniformItemSizes(true);
    PLGS_files->setEnabled(false);
    set_hint(PLGS_files, QStringLiteral("Here you can choose the input files that will be included in the output matrix. "
                                        "Use Crtl/Strg+Click to select/deselect files; by default all files are selected"));
    numOfFiles = label(page, "numOfFiles", 8, 400, 53, 13, QStringLiteral("numOfFiles"));

    Label1 = label(page, "Label1", 136, 408, 42, 13, QStringLiteral("identifier"));
    Label1->setVisible(false);
    set_hint(Label1, QStringLiteral("Indicates which of the selected columns contains the indentifier, i.e. the future "
                                    "column header in the output file."));
    // Both markers share x = 160 and differ only in y (408 and 563), and both start hidden.
    Image_CSV_Spalten2 = place(new MarkerLabel(page), "Image_CSV_Spalten2", 160, 408, 24, 30);
    Image_CSV_Spalten3 = place(new MarkerLabel(page), "Image_CSV_Spalten3", 160, 563, 24, 30);
    Image_CSV_Spalten2->setVisible(false);
    Image_CSV_Spalten3->setVisible(false);
    // The frame spans x 184–1001 and y 392–721, which leaves exactly 8 px around CSV_Spalten at x
    // 192–993 and y 400–713.
    Image_CSV_Spalten1 = frame(page, "Image_CSV_Spalten1", 184, 392, 817, 329, false);
    CSV_Spalten = place(new QListWidget(page), "CSV_Spalten", 192, 400, 801, 313);
    // Plain clicks toggle items, as clicks with Control held down would.
    CSV_Spalten->setSelectionMode(QAbstractItemView::MultiSelection);
    CSV_Spalten->setUniformItemSizes(true);
    CSV_Spalten->setEnabled(false);
    set_hint(CSV_Spalten, QStringLiteral("select \"protein.name\" and \"protein.fmolOnColumn\" by clicking. Eventually "
                                         "hold ctrl-key down while clicking."));

    // Unlike most controls here, the two radio buttons are arranged by a vertical layout inside
    // the box rather than by absolute geometry. Being siblings in the same box makes them mutually
    // exclusive.
    item_order = place(new QGroupBox(QStringLiteral("order of items in list"), page), "item_order", 8, 440, 121, 57);
    auto* order_layout = new QVBoxLayout(item_order);
    order_layout->setContentsMargins(6, 2, 2, 2);
    order_layout->setSpacing(0);
    identifier_first = new QRadioButton(QStringLiteral("identifier first"), item_order);
    identifier_first->setObjectName(QStringLiteral("identifier_first"));
    value_first = new QRadioButton(QStringLiteral("value first"), item_order);
    value_first->setObjectName(QStringLiteral("value_first"));
    // identifier_first starts checked. Disabling the box on the next lines disables both buttons
    // with it, while their checked state stays as set.
    identifier_first->setChecked(true);
    order_layout->addWidget(identifier_first);
    order_layout->addWidget(value_first);
    item_order->setEnabled(false);
    item_order->setAutoFillBackground(true);
    set_hint(item_order, QStringLiteral("specifies the order of selected items in the list, i.e. whether the identifier or "
                                        "the value is the first value selected in the list."));

    delete_quant_error = check_box(page, "delete_quant_error", 16, 688, 153, 17, QStringLiteral("delete quantification error"),
                                   true, true,
                                   QStringLiteral("Automatically delete samples with unsuccessful quantification result "
                                                  "(intensity values less than zero)."));
    // Indented 16 px further right than delete_quant_error (x 32 against 16), which shows it as a
    // sub-option of that box.
    no_quant_error_mess = check_box(page, "no_quant_error_mess", 32, 704, 153, 17,
                                    QStringLiteral("Do not show error message"), false, true);
    // The frame spans y 720–760 around startConv at y 728–753, which leaves 8 px above and 7 px
    // below. It starts hidden, like the button's enabled state.
    Image_Start_converting = frame(page, "Image_Start_converting", 8, 720, 113, 40, false);
    startConv = button(page, "startConv", 16, 728, 97, 25, QStringLiteral("Start converting"), false,
                       QStringLiteral("Start building the output preview."));
    // The progress bar reports 0–100 with no percentage text, starts at 0 and is disabled.
    ProgressBar_converting = place(new QProgressBar(page), "ProgressBar_converting", 128, 728, 865, 25);
    ProgressBar_converting->setTextVisible(false);
    ProgressBar_converting->setRange(0, 100);
    ProgressBar_converting->setValue(0);
    ProgressBar_converting->setEnabled(false);

    // The help memo covers the right part of the page (x 552–993, y 16–717) above the lists, and
    // starts hidden.
    HelpTXT1 = memo(page, "HelpTXT1", 552, 16, 441, 701, help_text_part_one());
    HelpTXT1->setVisible(false);
    // Created after the memo, so it is stacked above it. At x 976–994 it sits on the memo's
    // top-right corner over its always-on scroll bar.
    CloseHelp1 = button(page, "CloseHelp1", 976, 16, 18, 18, QStringLiteral("X"), true, QStringLiteral("Close help window."));
    set_font(CloseHelp1, 11, true);
    CloseHelp1->setVisible(false);
}

// Fills the same content_ widget as build_upper_page, below it, with absolute y values from 759
// down to about 1530. Only HelpBtn2 takes its y from kPageHeight. build_lower_page reads model_
// for the group column, the matrix and the corner text, so model_ must exist before it is called.
void TForm1::build_lower_page() {
    QWidget* page = content_;
    const int y0 = kPageHeight;

    // The frame spans x 8–445 and y 760–949. The opaque Panel1 inside it spans x 16–441 and y
    // 766–943, so the frame shows as a 6 to 8 px border.
    Image_Filter_operations = frame(page, "Image_Filter_operations", 8, 760, 437, 189, false);
    Panel1 = panel(page, "Panel1", 16, 766, 425, 177);
    Label11 = label(Panel1, "Label11", 8, 6, 135, 19, QStringLiteral("Filter operations"));
    set_font(Label11, 16, true);
    Label11->adjustSize();
    // Both threshold rows start unchecked and disabled, with their edits disabled, showing the
    // defaults of 10 units for at least 20 % of the samples.
    use_threshold = check_box(Panel1, "use_threshold", 8, 24, 137, 25, QStringLiteral("use absolute threshold:"), false, false);
    threshold = edit(Panel1, "threshold", 152, 24, 33, 21, QStringLiteral("10"), false, QStringLiteral("absolute threshold value"));
    Label2 = label(Panel1, "Label2", 192, 27, 79, 13, QStringLiteral("units for at least"));
    th_percentage = edit(Panel1, "th_percentage", 280, 24, 25, 21, QStringLiteral("20"), false,
                         QStringLiteral("Percentage of the samples in a column that must be greater than the absolute "
                                        "threshold value to prevent deleting of the column."));
    Label3 = label(Panel1, "Label3", 312, 27, 84, 13, QStringLiteral("% of the samples"));
    use_ReplThresh = check_box(Panel1, "use_ReplThresh", 8, 56, 145, 17, QStringLiteral("use replicate threshold:"), false, false);
    repThresholdEdit = edit(Panel1, "repThresholdEdit", 152, 56, 33, 21, QStringLiteral("10"), false,
                            QStringLiteral("replicate threshold"));
    Label7 = label(Panel1, "Label7", 192, 59, 79, 13, QStringLiteral("units for at least"));
    // The group box only draws the border. The two radio buttons are children of Panel1, not of
    // RadioGroup1, so they are exclusive with each other because they are the only radio buttons
    // whose parent is Panel1.
    RadioGroup1 = place(new QGroupBox(Panel1), "RadioGroup1", 272, 48, 152, 55);
    // The leading spaces in the caption leave blank room after the indicator. The edit field
    // created next at x 296 is stacked over that room, so the number appears inside the option's
    // caption.
    rep_thresh_UseAbsolut = place(new QRadioButton(QStringLiteral("         technical replicates"), Panel1),
                                  "rep_thresh_UseAbsolut", 280, 56, 137, 17);
    set_hint(rep_thresh_UseAbsolut, QStringLiteral("Use the relative amount of replicates for the replicate threshold filter."));
    replicate_numberOFreps = edit(Panel1, "replicate_numberOFreps", 296, 56, 25, 21, QStringLiteral("2"), false,
                                  QStringLiteral("Corresponds to the number of replicates in at least one replicate group "
                                                 "that must exceed the threshold."));
    Label15 = label(Panel1, "Label15", 318, 56, 91, 13, QStringLiteral("technical replicates"));
    // The radio button's own caption shows the text; the label lies under it.
    Label15->lower();
    Label15->setVisible(false);
    rep_thresh_UsePercent = place(new QRadioButton(QStringLiteral("        % of the techn. rep."), Panel1),
                                  "rep_thresh_UsePercent", 280, 80, 140, 17);
    // Percent mode starts selected. Its edit replicate_percOFreps starts enabled with 66, while
    // the absolute-count edit stays disabled.
    rep_thresh_UsePercent->setChecked(true);
    set_hint(rep_thresh_UsePercent, QStringLiteral("Use the relative amount of replicates for the replicate threshold filter."));
    replicate_percOFreps = edit(Panel1, "replicate_percOFreps", 296, 80, 25, 21, QStringLiteral("66"), true);
    Label9 = label(Panel1, "Label9", 139, 88, 3, 13, QString());
    Label10 = label(Panel1, "Label10", 8, 104, 121, 13, QStringLiteral("replicate defining feature"));
    // kFeatureFieldInitialText is given as data plus size, so the text does not depend on a
    // terminating null. Latin-1 maps each byte to one character.
    replicate_ident_select = edit(
        Panel1, "replicate_ident_select", 136, 104, 265, 21, QString::fromLatin1(kFeatureFieldInitialText.data(),
                                                                                 kFeatureFieldInitialText.size()),
        false,
        QStringLiteral("Here you can select the replicate defining feature. The selection has to fit the position and "
                       "number of characters that all members of a replicate group have in common. For example choose "
                       "the first the characters of the filename shown in the box to group all samples that have the "
                       "first the characters in common."));
    // Read-only blocks typing but, as a QLineEdit, still lets the user select a span of the text
    // with the mouse, which is how the hint asks the feature to be chosen.
    replicate_ident_select->setReadOnly(true);
    repl_auto_selection = check_box(Panel1, "repl_auto_selection", 8, 120, 97, 17, QStringLiteral("auto selection"), true,
                                    false, QStringLiteral("If enabled selects the replicate defining feature automatically."));
    merge_homologous = check_box(Panel1, "merge_homologous", 8, 144, 137, 17, QStringLiteral("merge identical columns"), false,
                                 false,
                                 QStringLiteral("Merges all columns in the output list that have identical values in all "
                                                "entries except for the identifier. This ensures that homologous proteins "
                                                "are not weighted higher than others."));
    // Placed inside Panel1 rather than on the page, so the opaque panel does not hide it. It spans
    // x 224–344 and y 137–177 around Apply_changes at x 232–337 and y 144–169. Unlike most lower
    // guides, it starts visible.
    Image_Apply_changes = frame(Panel1, "Image_Apply_changes", 224, 137, 120, 40, true);
    Apply_changes = button(Panel1, "Apply_changes", 232, 144, 105, 25, QStringLiteral("Apply changes"), false,
                           QStringLiteral("Apply changes to the output preview. Filter operations must be applied via this "
                                          "button to show an effect on the dataset."));
    set_font(Apply_changes, 13, true);
    Reset_all = button(Panel1, "Reset_all", 344, 144, 57, 25, QStringLiteral("Reset all"), false,
                       QStringLiteral("Undo all changes that have been applied since the data files were loaded."));

    // One hint shared by the panel and its heading, so hovering either shows the same text.
    const QString counts_hint = QStringLiteral("Overview over the current number of columns in the dataset and the number "
                                               "of columns after the filter operations have been applied.");
    Panel2 = panel(page, "Panel2", 448, 766, 225, 63);
    set_hint(Panel2, counts_hint);
    Label4 = label(Panel2, "Label4", 8, 8, 122, 16, QStringLiteral("number of columns"));
    set_font(Label4, 13, true);
    Label4->adjustSize();
    set_hint(Label4, counts_hint);
    Label5 = label(Panel2, "Label5", 16, 24, 20, 13, QStringLiteral("now"));
    NumOfColsLabel = label(Panel2, "NumOfColsLabel", 147, 24, 55, 13, QStringLiteral("Num of cols"));
    Label6 = label(Panel2, "Label6", 16, 40, 122, 13, QStringLiteral("after filter operations"));
    set_font(Label6, 11, true);
    Label6->adjustSize();
    // Empty at creation, so label() shrinks it to almost nothing; setMinimumWidth(60) then widens
    // it to 60 px so a count has room.
    numOfColsPreview_label = label(Panel2, "numOfColsPreview_label", 147, 40, 3, 13, QString());
    set_font(numOfColsPreview_label, 11, true);
    numOfColsPreview_label->setMinimumWidth(60);

    HelpBtn2 = button(page, "HelpBtn2", 680, y0, 81, 25, QStringLiteral("HELP (part II)"), true, QStringLiteral("Show help."));
    set_font(HelpBtn2, 11, true);
    // This hidden frame encloses both the Export button and the format box: x 765–997 and y
    // 759–839 around SaveAs at x 856–993 and y 766–834.
    Image_Export_Preview = frame(page, "Image_Export_Preview", 765, 759, 232, 80, false);
    Export_button = button(page, "Export_button", 768, 766, 75, 37, QStringLiteral("Export\nPreview"), false,
                           QStringLiteral("Click to export the output preview as seen below in the format specified on the "
                                          "right (e.g. CSV, Excel, Excel 2007, ...)."));
    set_font(Export_button, 13, true);
    // The three radio buttons are children of SaveAs, so they are exclusive with each other and
    // all become disabled when the box does. Excel is the preset choice.
    SaveAs = place(new QGroupBox(QStringLiteral("as"), page), "SaveAs", 856, 766, 137, 68);
    save_as_csv = place(new QRadioButton(QStringLiteral("CSV"), SaveAs), "save_as_csv", 8, 15, 50, 17);
    save_as_excel = place(new QRadioButton(QStringLiteral("Excel"), SaveAs), "save_as_excel", 8, 32, 125, 17);
    save_as_excel2007 = place(new QRadioButton(QStringLiteral("Excel (2007 or higher)"), SaveAs), "save_as_excel2007", 8, 49,
                              128, 17);
    save_as_excel->setChecked(true);
    SaveAs->setEnabled(false);
    SaveAs->setAutoFillBackground(true);
    set_hint(SaveAs, QStringLiteral("Choose file format to export to.  Note that files for excel lower than 2007 with more "
                                    "than 256 columns will be truncated to the first 256 columns to avoid problems when "
                                    "opening the file."));
    // Created on the page, not in SaveAs, so it stays enabled although the box is disabled. At x
    // 912 it sits over the box just right of the CSV button, which ends at page x 914, and it is
    // stacked above the box because it is created later.
    CSV_delimiter = edit(page, "CSV_delimiter", 912, 779, 17, 21, QStringLiteral(";"), true,
                         QStringLiteral("Separator in the output CSV file."));
    tab_button = button(page, "tab_button", 932, 779, 41, 21, QStringLiteral("Tab"), true,
                        QStringLiteral("Use tabulator symbol as separator in output CSV file."));
    operation = label(page, "operation", 448, 834, 53, 13, QStringLiteral("status: idle"));
    // Undoes label()'s shrink to the text: the minimum width and the explicit resize give it 545
    // px, the same width as the progress bar below it (x 448–993).
    operation->setMinimumWidth(545);
    operation->resize(545, 13);
    set_hint(operation, QStringLiteral("Shows the current operation and its status."));
    operation_progress_bar = place(new QProgressBar(page), "operation_progress_bar", 448, 850, 545, 9);
    operation_progress_bar->setTextVisible(false);
    operation_progress_bar->setRange(0, 100);
    operation_progress_bar->setValue(0);
    set_hint(operation_progress_bar, QStringLiteral("shows the current operation and its status"));

    // Trimming: the sample names left, the column headers right.
    struct TrimControls {
        QCheckBox** box;
        const char* box_name;
        const char* caption;
        const char* hint;
        QLabel** texts[5];
        const char* text_names[5];
        QLabel** first;
        const char* first_name;
        QLabel** last;
        const char* last_name;
        UpDown** front;
        const char* front_name;
        UpDown** back;
        const char* back_name;
        int x;
    };
    const TrimControls trims[] = {
        {&trim_sample_name, "trim_sample_name", "Trim sample name", "Check to hide characters in the sample name column.",
         {&StaticText2, &StaticText3, &StaticText4, &StaticText5, &StaticText6},
         {"StaticText2", "StaticText3", "StaticText4", "StaticText5", "StaticText6"},
         &firstchars, "firstchars", &lastchars, "lastchars", &UpDown3, "UpDown3", &UpDown4, "UpDown4", 448},
        {&trim_col_head, "trim_col_head", "Trim column header", "Check to hide characters in the identifier row.",
         {&StaticText1, &StaticText7, &StaticText8, &StaticText9, &StaticText10},
         {"StaticText1", "StaticText7", "StaticText8", "StaticText9", "StaticText10"},
         &col_firstchars, "col_firstchars", &col_lastchars, "col_lastchars", &col_fupdown, "col_fupdown", &col_lupdown,
         "col_lupdown", 624},
    };
    // All offsets are relative to t.x: the captions at x, the counts at x + 40, the up-down
    // buttons at x + 56 and "characters" at x + 80. The up-down pairs sit 8 px above their count
    // rows at y 907 and 931.
    for (const TrimControls& t : trims) {
        const int x = t.x;
        *t.box = check_box(page, t.box_name, x, 875, t.x == 448 ? 105 : 113, 17, QString::fromLatin1(t.caption), false, false,
                           QString::fromLatin1(t.hint));
        *t.texts[0] = label(page, t.text_names[0], x, 891, 46, 17, QStringLiteral("delete..."));
        *t.texts[1] = label(page, t.text_names[1], x, 907, 35, 17, QStringLiteral("...first"));
        *t.texts[2] = label(page, t.text_names[2], x, 931, 33, 17, QStringLiteral("...last"));
        *t.texts[3] = label(page, t.text_names[3], x + 80, 907, 55, 17, QStringLiteral("characters"));
        *t.texts[4] = label(page, t.text_names[4], x + 80, 931, 55, 17, QStringLiteral("characters"));
        *t.first = label(page, t.first_name, x + 40, 907, 6, 13, QStringLiteral("0"));
        *t.last = label(page, t.last_name, x + 40, 931, 6, 13, QStringLiteral("0"));
        *t.front = place(new UpDown(0, kMaxTrimCount, page), t.front_name, x + 56, 899, 17, 25);
        *t.back = place(new UpDown(0, kMaxTrimCount, page), t.back_name, x + 56, 923, 17, 25);
        // The up-down controls are built with the bounds 0 and kMaxTrimCount, and start disabled
        // with a shared hint.
        for (UpDown* updown : {*t.front, *t.back}) {
            updown->setEnabled(false);
            set_hint(updown, QStringLiteral("Adjust number of characters to be hidden."));
        }
        // Everything of the group except its checkbox starts hidden, and the checkbox itself
        // starts unchecked and disabled.
        for (QWidget* w : {static_cast<QWidget*>(*t.texts[0]), static_cast<QWidget*>(*t.texts[1]),
                           static_cast<QWidget*>(*t.texts[2]), static_cast<QWidget*>(*t.texts[3]),
                           static_cast<QWidget*>(*t.texts[4]), static_cast<QWidget*>(*t.first),
                           static_cast<QWidget*>(*t.last), static_cast<QWidget*>(*t.front),
                           static_cast<QWidget*>(*t.back)})
            w->setVisible(false);
    }

    Label12 = label(page, "Label12", 16, 940, 126, 19, QStringLiteral("Output preview"));
    set_font(Label12, 16, true);
    Label12->adjustSize();
    upButton = button(page, "upButton", 936, 938, 57, 17, QStringLiteral("go up"), true,
                      QStringLiteral("Go back to folder opening and file selection."));
    // Navy outline with a 3-pixel margin: x 5–76 and y 959–1519 around Replicate_groups at x 8–73
    // and y 962–1516. It starts hidden.
    manual_repl_list_active = frame(page, "manual_repl_list_active", 5, 959, 71, 560, false, kNavy);
    // A single 65-pixel column with no scroll bars and no row header. Stretching the last section
    // makes that one column fill the whole width.
    Replicate_groups = grid_view(page, "Replicate_groups", 8, 962, 65, 554);
    Replicate_groups->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Replicate_groups->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Replicate_groups->verticalHeader()->hide();
    Replicate_groups->setEnabled(false);
    Replicate_groups->horizontalHeader()->setStretchLastSection(true);
    // "Repl. group" must fit the narrow column.
    Replicate_groups->horizontalHeader()->setTextElideMode(Qt::ElideNone);
    Replicate_groups->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Any edit trigger, including a single click or typing, opens the editor, but only once the
    // view is enabled.
    Replicate_groups->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // The model is parented to the form, so it is destroyed with the window. It wraps
    // model_->group_column(), and the grid shows that column's values.
    group_model = new GroupColumnModel(model_->group_column(), this);
    Replicate_groups->setModel(group_model);
    // Its own vertical scroll bar is off. MainScrollBar is placed just past its right edge at x
    // 984, and the output grid ends at 985.
    output_list = grid_view(page, "output_list", 80, 962, 905, 568);
    output_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    output_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The model is given the matrix's address rather than a copy, so it shows the matrix as it is
    // when the view repaints. Layout fixed_header is used here, against plain for the debug grids.
    output_model = new GridModel(&model_->matrix(), GridModel::Layout::fixed_header, this);
    output_list->setModel(output_model);
    output_list->verticalHeader()->setDefaultSectionSize(24);
    // Row headers are pinned at 120 px wide, so the header width does not follow the row captions.
    output_list->verticalHeader()->setFixedWidth(120);
    output_list->setCornerButtonEnabled(false);
    // The lambda captures this and reads cell (0, 0) each time it runs, so the corner shows the
    // matrix's current value rather than one copied at build time. fromUtf8 takes the view's
    // explicit length, so no terminating null is needed.
    show_corner_text(output_list, [this] {
        const std::string_view corner = model_->matrix().cell(0, 0);
        return QString::fromUtf8(corner.data(), static_cast<qsizetype>(corner.size()));
    });
    MainScrollBar = place(new QScrollBar(Qt::Vertical, page), "MainScrollBar", 984, 962, 17, 568);

    // This memo overlaps the right part of the output grid (x 544–985).
    HelpTXT2 = memo(page, "HelpTXT2", 544, 962, 441, 568, help_text_part_two());
    HelpTXT2->setVisible(false);
    CloseHelp2 = button(page, "CloseHelp2", 967, 962, 18, 18, QStringLiteral("X"), true, QStringLiteral("Close help window."));
    set_font(CloseHelp2, 11, true);
    CloseHelp2->setVisible(false);
    // raise() moves the help memo and then its close button to the top of the page's stacking
    // order, so the help covers the grid and the X covers the memo.
    HelpTXT2->raise();
    CloseHelp2->raise();
}

// These controls lie at x ≥ 1008, right of the main controls, which end at 1001. They all start
// hidden.
void TForm1::build_debug_controls() {
    QWidget* page = content_;
    buffer_grid = grid_view(page, "buffer_grid", 1008, 120, 985, 585);
    // buffer_model wraps the form's own buffer_ member and backup_model wraps model_->backup(),
    // both with the plain layout, so the grids show those tables as they change.
    buffer_model = new GridModel(&buffer_, GridModel::Layout::plain, this);
    buffer_grid->setModel(buffer_model);
    backup_grid = grid_view(page, "backup_grid", 1016, 909, 383, 251);
    backup_model = new GridModel(&model_->backup(), GridModel::Layout::plain, this);
    backup_grid->setModel(backup_model);
    Ausgabe = memo(page, "Ausgabe", 1008, 734, 425, 89, QStringLiteral("Ausgabe"));
    for (QWidget* w : {static_cast<QWidget*>(buffer_grid), static_cast<QWidget*>(backup_grid), static_cast<QWidget*>(Ausgabe)})
        w->setVisible(false);
}

// Tahoma where it is installed; otherwise DejaVu Sans condensed, whose widths
// come closest.
QFont window_font() {
    // The font list is fetched once and then checked for Tahoma.
    const QStringList families = QFontDatabase::families();
    QFont font;
    if (families.contains(QStringLiteral("Tahoma"))) {
        font.setFamily(QStringLiteral("Tahoma"));
    } else {
        font.setFamily(QStringLiteral("DejaVu Sans"));
        font.setStretch(QFont::Condensed);
    }
    // Both branches end with the same 11-pixel size. Only the DejaVu fallback is also condensed.
    font.setPixelSize(11);
    return font;
}

}  // namespace tabulome::ui
