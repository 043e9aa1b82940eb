#pragma once

#include "library/device_entry.h"

#include <QAbstractItemModel>

#include <array>
#include <optional>
#include <vector>

namespace velmora {

// The library dialog's list: a section of the user's entries and one of
// the starter set, each with the entries the search lets through. A cell's
// text is made when the view asks for it, so that of ten thousand entries
// only the rows on screen cost any; a search moves rows, it makes none.
class LibraryListModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Column { Maker, Models, Protocol, Group, Trust, ColumnCount };
    enum Section { UserSection, StarterSection };

    explicit LibraryListModel(QObject *parent = nullptr);

    // Every entry, the user's first, all shown.
    void setEntries(std::vector<const DeviceEntry *> entries, std::size_t userCount);
    // Shows only the entries at these places (in any order). What the view
    // has selected, current or expanded stays so where it is still shown.
    void show(const std::vector<std::size_t> &hits);
    void setSectionText(Section section, const QString &text);
    // The entries whose list of models has its whole text as the tooltip
    // (those wider than the column may be).
    void setModelsTipped(std::vector<bool> tipped);

    std::size_t shownCount() const { return m_rows[0].size() + m_rows[1].size(); }
    // The place of the entry at `index` in the entries; none for a section.
    std::optional<std::size_t> entryAt(const QModelIndex &index) const;
    // The entry's row, invalid while it is not shown.
    QModelIndex indexOf(std::size_t entry, int column = 0) const;
    QModelIndex sectionIndex(Section section) const { return index(int(section), 0); }
    // What a cell of the entry says.
    static QString text(const DeviceEntry &entry, Column column);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    int sectionOf(std::size_t entry) const { return entry < m_userCount ? UserSection : StarterSection; }

    std::vector<const DeviceEntry *> m_entries;
    std::size_t m_userCount = 0;
    std::array<std::vector<std::size_t>, 2> m_rows; // per section, the entries shown, ascending
    std::array<QString, 2> m_sectionTexts;
    std::vector<bool> m_modelsTipped;
};

} // namespace velmora
