/*
 * Lists the files of a folder by extension and settles what the context menu offers and acts on.
 * folderOf and extensionOf supply the two arguments listFolder takes, and pathLess orders its
 * result. For the menu, the clicked row picks the list and the rows, and the selection count sets
 * the state of the items.
 */
#include "console/FilePaneLists.h"

#include "data/PXUserDefaults.h"
#include "data/SortCompare.h"

#include "platform/NativeName.h"

#include <algorithm>
#include <dirent.h>

namespace filepane {

QString extensionOf(List list)
{
    switch (list) {
    case List::HRF:
        return QStringLiteral("hrf");
    case List::TLS:
        return QStringLiteral("tls");
    case List::RST:
        return QStringLiteral("rst");
    }
    return {};
}

QString folderOf(List list)
{
    const PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
    switch (list) {
    case List::HRF:
        return s->HRFFolderPath();
    case List::TLS:
        return s->TLSFolderPath();
    case List::RST:
        return s->RSTFolderPath();
    }
    return {};
}

bool pathLess(const QString& a, const QString& b)
{
    const auto order = compareNumericText(a, b);
    if (order != 0)
        return order < 0;
    // "x07" and "x7" are the same number: keep the order total.
    return a < b;
}

QStringList listFolder(const QString& folder, const QString& extension)
{
    QStringList out;
    // Listed by the names' bytes: a name copied from another system that is not UTF-8
    // (which a QDir listing drops) is listed too, and its bytes come back for opening.
    DIR* dir = ::opendir(platform::encodeNativeName(folder).constData());
    if (dir == nullptr)
        return out;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..")
            continue;
        const QString name = platform::decodeNativeName(raw);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // Just the name's side is lowered, so extension must come in lower case. The entry's type
        // is not looked at: a folder called x.hrf is listed too.
        if (dot >= 0 && name.mid(dot + 1).toLower() == extension)
            out.append(folder + QLatin1Char('/') + name);
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end(), pathLess);
    return out;
}

List rightClickedList(int hrfClickedRow)
{
    // TLS is never the answer.
    return hrfClickedRow >= 0 ? List::HRF : List::RST;
}

QList<int> rowsToActOn(int clickedRow, QList<int> selectedRows)
{
    if (clickedRow < 0)
        return {};
    // With {3, 1} selected, a click on row 3 gives {1, 3} and a click on row 2 gives {2}.
    std::sort(selectedRows.begin(), selectedRows.end());
    if (selectedRows.contains(clickedRow))
        return selectedRows;
    return {clickedRow};
}

MenuItemState menuItemState(List list, MenuItem item, int selectedCount, bool merging)
{
    const bool any = selectedCount > 0;
    // The HRF items stay enabled without a selection but then have no target.
    if (list == List::HRF)
        return {true, any};
    if (!merging && item == MenuItem::Merge)
        return {false, false};
    // Reload needs no selection here; while merging, it and Merge fall through to the selection
    // rule below.
    if (!merging && item == MenuItem::Reload)
        return {true, true};
    return {any, any};
}

} // namespace filepane
