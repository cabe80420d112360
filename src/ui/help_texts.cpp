#include "ui/help_texts.h"

#include <QStringList>

namespace tabulome::ui {

QString help_text_part_one() {
    return QStringList{
        QStringLiteral("Help (part I)"),
        QString(),
        QStringLiteral("General"),
        QStringLiteral("Tabulome builds one matrix from a set of tables. From each file it takes pairs of an identifier "
                       "(for example a protein name) and a numeric value (for example an amount). Every file becomes "
                       "a row, named by its file name, and every identifier a column; each value lands in the row of "
                       "its file and the column of its identifier."),
        QStringLiteral("The matrix can then be filtered and exported. The exported files suit the statistics program "
                       "Rapid-Miner (version 4), for example for a principal components analysis."),
        QString(),
        QStringLiteral("Opening a set of files"),
        QStringLiteral("Type the search string into the field \"search for:\"; \"*\" stands for any characters. Then "
                       "click \"open PLGS folder\" and choose a folder. The folder and all its subfolders are searched."),
        QStringLiteral("The default root folder is Z:\\QTOF\\ followed by the current year and \\Expression. To "
                       "search other places, uncheck \"Use folder ...\" before clicking \"open PLGS folder\"."),
        QString(),
        QStringLiteral("Choosing the identifier and value columns"),
        QStringLiteral("All files found are selected (\"autoselect all files\"); click a file to list its columns, "
                       "Ctrl+click to add or remove files."),
        QStringLiteral("Select two columns of the listed file: the first selected is the identifier (the future "
                       "column headers), the second the numeric value (the inner cells). \"order of items in list\" "
                       "swaps the two; the label \"identifier\" marks the identifier column."),
        QStringLiteral("For Waters QTOF files select \"protein.name\" and \"protein.fmolOnColumn\"."),
        QStringLiteral("If the columns of the files are not separated by commas, use the \"Expert Options\"."),
        QString(),
        QStringLiteral("Converting the files"),
        QStringLiteral("\"Start converting\" becomes enabled when the files and the two columns are selected. Files "
                       "without data, and samples whose quantification failed (values below zero), are left out "
                       "with an error message, unless \"Do not show error message\" is checked."),
        QStringLiteral("The bar next to the button shows the progress. After the conversion the window shows the "
                       "output preview and part II of the help; scrolling down shows it too."),
    }
        .join(QLatin1Char('\n'));
}

QString help_text_part_two() {
    return QStringList{
        QStringLiteral("Help (part II)"),
        QString(),
        QStringLiteral("Filter operations"),
        QStringLiteral("The filters are in the panel at the top left. Switching a filter on updates the number of "
                       "columns \"after filter operations\" (important for Excel versions before 2007, which take "
                       "at most 256 columns), and the headers of the columns that the current settings would delete "
                       "turn red in the preview. \"Apply changes\" deletes them; \"Reset all\" undoes all applied "
                       "changes."),
        QString(),
        QStringLiteral("Absolute threshold"),
        QStringLiteral("A column stays when at least y percent of its values reach x (x in the first field, y in the "
                       "second); otherwise it is marked for deleting."),
        QString(),
        QStringLiteral("Replication threshold"),
        QStringLiteral("A column stays when at least y members of one replicate group exceed x. The group of a row "
                       "shows in the colour of its sample name and in the group index column left of the preview."),
        QStringLiteral("The groups are found automatically (\"auto selection\") or by selecting the replicate "
                       "defining feature with the mouse in the field \"replicate defining feature\". For example "
                       "the names sample_1r1, sample_1r2, sample_2r1, sample_2r2, sample_3r1, sample_3r2 and "
                       "sample_3r3 fall into three groups by the number between \"_\" and \"r\"."),
        QStringLiteral("Groups can be changed by a new selection or by editing the group index column. The number "
                       "of replicates needed is an absolute number (\"technical replicates\") or a percentage of "
                       "the group (\"% of the techn. rep.\"); the tooltip of the percentage shows the members "
                       "needed for groups of 1 to 10 samples."),
        QString(),
        QStringLiteral("Merging of identical columns"),
        QStringLiteral("\"merge identical columns\" finds columns whose values are identical. Their headers are "
                       "joined with \"«!»\" into the header of the first, and the duplicates are marked for "
                       "deleting."),
        QString(),
        QStringLiteral("Output preview"),
        QStringLiteral("The preview shows the matrix as it will be saved. Column widths are not adapted to the "
                       "content; resting the mouse on a header cell shows its whole text in the window title."),
        QString(),
        QStringLiteral("Trim sample header / Trim column header"),
        QStringLiteral("The arrows choose how many characters at the start (\"...first\") and at the end "
                       "(\"...last\") of the names are hidden; switching the trimming off shows the whole names "
                       "again."),
        QString(),
        QStringLiteral("Export preview"),
        QStringLiteral("\"Export Preview\" saves the matrix as seen in the preview, in the format chosen under "
                       "\"as\". Files for Excel before 2007 with more than 256 columns are cut to 256 columns."),
        QStringLiteral("Against memory problems after merging, apply the absolute threshold first (for example "
                       "0,001 as threshold and 1/number of samples x 100 % as percentage)."),
        QString(),
        QStringLiteral("Status bar"),
        QStringLiteral("The status bar below the column counts shows the current operation and its status."),
    }
        .join(QLatin1Char('\n'));
}

}  // namespace tabulome::ui
