/*
 * Presents the library's entries as a two-level tree: one caption row per section (the user's
 * entries and the starter set's), each with the entries the search currently shows beneath it.
 * setEntries takes the full list once, and show then only filters it. An index's internal id tells
 * the two levels apart: the section's number on an entry row, kTopLevel on a caption row. Each
 * section's row list holds positions into the full list in ascending order, so a lower_bound
 * search finds an entry's row.
 */
#include "app/library_list_model.h"

#include "library/library_trust.h"
#include "model/command_notation_text.h"
#include "texts/library_texts.h"

#include <QTextDocument>

#include <algorithm>

namespace velmora {

namespace {

// The internal id of a section's index; an entry's row holds its section's.
constexpr quintptr kTopLevel = ~quintptr(0);

} // namespace

LibraryListModel::LibraryListModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

void LibraryListModel::setEntries(std::vector<const DeviceEntry *> entries, std::size_t userCount)
{
    // The clamp keeps the reserve below from underflowing: with userCount 5 and 3 entries,
    // m_userCount becomes 3 and the starter reserve 0.
    beginResetModel();
    m_entries = std::move(entries);
    m_userCount = std::min(userCount, m_entries.size());
    m_modelsTipped.assign(m_entries.size(), false);
    for (auto &rows : m_rows)
        rows.clear();
    m_rows[UserSection].reserve(m_userCount);
    m_rows[StarterSection].reserve(m_entries.size() - m_userCount);
    // Entries are pushed in index order, so each section's list is sorted, which indexOf and show
    // rely on.
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        m_rows[std::size_t(sectionOf(i))].push_back(i);
    endResetModel();
}

void LibraryListModel::show(const std::vector<std::size_t> &hits)
{
    // Hits past the end are dropped, and a hit given twice still yields one row.
    std::vector<bool> shown(m_entries.size(), false);
    for (const std::size_t hit : hits) {
        if (hit < shown.size())
            shown[hit] = true;
    }
    std::array<std::vector<std::size_t>, 2> rows;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (shown[i])
            rows[std::size_t(sectionOf(i))].push_back(i);
    }
    // An unchanged result emits nothing, so typing that leaves the hits alone does not disturb the
    // view.
    if (rows == m_rows)
        return;
    // The rows move, as a sorting proxy moves them: the view's selection,
    // current row and expanded sections follow their entries.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::NoLayoutChangeHint);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    // Caption rows keep their index. An entry still shown moves to its new row: in a section shown
    // as {3,5,8}, hits {5,8} move entry 5 from row 1 to row 0. A hidden entry's index becomes
    // invalid.
    for (const QModelIndex &old : before) {
        const std::optional<std::size_t> entry = entryAt(old);
        if (!entry) {
            after << old;
            continue;
        }
        const auto section = std::size_t(sectionOf(*entry));
        const std::vector<std::size_t> &now = rows[section];
        const auto at = std::lower_bound(now.begin(), now.end(), *entry);
        after << (at != now.end() && *at == *entry
                ? createIndex(int(at - now.begin()), old.column(), quintptr(section))
                : QModelIndex());
    }
    // The rows are swapped in only after the old persistent indexes were read, since entryAt
    // resolves them against the old rows.
    m_rows = std::move(rows);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::NoLayoutChangeHint);
}

void LibraryListModel::setSectionText(Section section, const QString &text)
{
    // Setting the same text again emits nothing.
    if (m_sectionTexts[std::size_t(section)] == text)
        return;
    m_sectionTexts[std::size_t(section)] = text;
    const QModelIndex at = sectionIndex(section);
    emit dataChanged(at, at, { Qt::DisplayRole });
}

void LibraryListModel::setModelsTipped(std::vector<bool> tipped)
{
    // Padded with false or cut to the entry count, so data() can index it by any entry position.
    tipped.resize(m_entries.size(), false);
    m_modelsTipped = std::move(tipped);
}

std::optional<std::size_t> LibraryListModel::entryAt(const QModelIndex &index) const
{
    // Rejects other models' indexes and caption rows, and a row beyond the current list yields
    // none.
    if (!index.isValid() || index.model() != this || index.internalId() == kTopLevel)
        return std::nullopt;
    const std::vector<std::size_t> &rows = m_rows[std::size_t(index.internalId())];
    if (std::size_t(index.row()) >= rows.size())
        return std::nullopt;
    return rows[std::size_t(index.row())];
}

QModelIndex LibraryListModel::indexOf(std::size_t entry, int column) const
{
    // Gives an empty index when the entry is out of range or hidden by the search.
    if (entry >= m_entries.size())
        return {};
    const auto section = std::size_t(sectionOf(entry));
    const std::vector<std::size_t> &rows = m_rows[section];
    const auto at = std::lower_bound(rows.begin(), rows.end(), entry);
    if (at == rows.end() || *at != entry)
        return {};
    return createIndex(int(at - rows.begin()), column, quintptr(section));
}

QString LibraryListModel::text(const DeviceEntry &entry, Column column)
{
    switch (column) {
    case Maker: return entry.maker;
    // Models are joined with the ideographic enumeration comma.
    case Models: return entry.models.join(QStringLiteral("、"));
    case Protocol: return entry.protocol;
    case Group: return groupCaption(entry.group);
    case Trust: return trustText(entryTrust(entry));
    case ColumnCount: break;
    }
    return {};
}

QModelIndex LibraryListModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount)
        return {};
    // Only the two section captions sit at the top level.
    if (!parent.isValid())
        return row < int(m_rows.size()) ? createIndex(row, column, kTopLevel) : QModelIndex();
    // Entries hang only under a caption's first column, and the row must exist in that section's
    // current list.
    if (parent.internalId() != kTopLevel || parent.column() != 0
        || std::size_t(row) >= m_rows[std::size_t(parent.row())].size())
        return {};
    return createIndex(row, column, quintptr(parent.row()));
}

QModelIndex LibraryListModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == kTopLevel)
        return {};
    // A child's internal id is its section's number, which is also the caption's row.
    return createIndex(int(child.internalId()), 0, kTopLevel);
}

int LibraryListModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_rows.size());
    if (parent.internalId() != kTopLevel || parent.column() != 0)
        return 0;
    return int(m_rows[std::size_t(parent.row())].size());
}

int LibraryListModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QVariant LibraryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (index.internalId() == kTopLevel) {
        // A caption shows its text in the first column only.
        if (role == Qt::DisplayRole && index.column() == 0)
            return m_sectionTexts[std::size_t(index.row())];
        return {};
    }
    const std::optional<std::size_t> entry = entryAt(index);
    if (!entry)
        return {};
    const auto column = Column(index.column());
    if (role == Qt::DisplayRole)
        return text(*m_entries[*entry], column);
    // convertFromPlainText escapes the model list into rich text, so markup characters in an entry
    // show as they are.
    if (role == Qt::ToolTipRole && column == Models && m_modelsTipped[*entry])
        return Qt::convertFromPlainText(text(*m_entries[*entry], column), Qt::WhiteSpaceNormal);
    return {};
}

QVariant LibraryListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The captions follow the Column order, ending before ColumnCount.
    static const std::array kCaptions { QStringLiteral("厂商"), QStringLiteral("型号"),
        QStringLiteral("协议"), QStringLiteral("分组"), QStringLiteral("可信度") };
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return kCaptions[std::size_t(section)];
}

Qt::ItemFlags LibraryListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A section's row is a caption: it is not chosen with the entries.
    if (index.internalId() == kTopLevel)
        return Qt::ItemIsEnabled;
    // Entries never have children, which lets the view skip asking for them.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace velmora
