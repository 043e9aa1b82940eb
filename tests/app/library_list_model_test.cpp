/*
 * Checks the two-level item model behind the library dialog's list. Sections are top-level rows,
 * entries are rows under them, and each column gives one of an entry's texts. A search narrows the
 * rows, and a selection stays on its entry while that entry is still shown. The fixture hands the
 * model four entries, split so that the first two form the user's section and the last two the
 * starter section. Qt's item-model tester watches the model through every change.
 */
#include "app/library_list_model.h"

#include "library/library_trust.h"
#include "model/command_notation_text.h"
#include "texts/library_texts.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>

namespace velmora {
namespace {

// Two of the user's entries and two of the starter set; the model is
// checked by Qt's own tester as it changes.
class LibraryListModelTest : public testing::Test {
protected:
    LibraryListModelTest()
    {
        // One maker is written in a non-Latin script, so the maker cell is checked to pass UTF-8
        // text through unchanged.
        const std::array<std::pair<const char *, DeviceGroup>, 4> made {
            { { "Epson", DeviceGroup::Projector }, { "索尼", DeviceGroup::Player },
                { "BenQ", DeviceGroup::Projector }, { "Yamaha", DeviceGroup::Amplifier } }
        };
        for (std::size_t i = 0; i < made.size(); ++i) {
            DeviceEntry &entry = entries[i];
            // Ids e0 to e3 and models M-i and N-i carry the array position, so every row shown can
            // be traced back to its entry.
            entry.id = QStringLiteral("e%1").arg(i);
            entry.maker = QString::fromUtf8(made[i].first);
            entry.group = made[i].second;
            entry.models = { QStringLiteral("M-%1").arg(i), QStringLiteral("N-%1").arg(i) };
            entry.protocol = QStringLiteral("P%1").arg(i);
        }
        // The model gets pointers into entries, which is why entries is declared before model and
        // so outlives it. With 2, the tests below expect e0 and e1 in the user section and e2 and
        // e3 in the starter section.
        model.setEntries({ &entries[0], &entries[1], &entries[2], &entries[3] }, 2);
    }

    // The entries of a section as shown, by id.
    QStringList shown(LibraryListModel::Section section) const
    {
        QStringList ids;
        const QModelIndex parent = model.sectionIndex(section);
        for (int row = 0; row < model.rowCount(parent); ++row)
            ids << entries[*model.entryAt(model.index(row, 0, parent))].id;
        return ids;
    }

    std::array<DeviceEntry, 4> entries;
    LibraryListModel model;
    // Declared after model so it watches the model from its first change. Fatal mode stops the
    // test at the first broken model rule instead of only logging it.
    QAbstractItemModelTester tester { &model, QAbstractItemModelTester::FailureReportingMode::Fatal };
};

TEST_F(LibraryListModelTest, EachCellSaysItsEntrysTextAndSectionsAreCaptionsOnly)
{
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(shown(LibraryListModel::UserSection), QStringList({ "e0", "e1" }));
    EXPECT_EQ(shown(LibraryListModel::StarterSection), QStringList({ "e2", "e3" }));
    // indexOf takes an array position and finds that entry's row, whichever section holds it.
    const QModelIndex sony = model.indexOf(1);
    const auto cell
        = [&](LibraryListModel::Column column) { return sony.siblingAtColumn(column).data().toString(); };
    EXPECT_EQ(cell(LibraryListModel::Maker), QStringLiteral("索尼"));
    // The models list is joined with the ideographic comma, so M-1 and N-1 become one cell.
    EXPECT_EQ(cell(LibraryListModel::Models), QStringLiteral("M-1、N-1"));
    EXPECT_EQ(cell(LibraryListModel::Protocol), QStringLiteral("P1"));
    EXPECT_EQ(cell(LibraryListModel::Group), groupCaption(DeviceGroup::Player));
    EXPECT_EQ(cell(LibraryListModel::Trust), trustText(entryTrust(entries[1])));
    EXPECT_EQ(model.headerData(LibraryListModel::Trust, Qt::Horizontal).toString(), QStringLiteral("可信度"));

    model.setSectionText(LibraryListModel::UserSection, QStringLiteral("我的设备库（2 / 2）"));
    const QModelIndex section = model.sectionIndex(LibraryListModel::UserSection);
    EXPECT_EQ(section.data().toString(), QStringLiteral("我的设备库（2 / 2）"));
    // A section row is a caption only: it cannot be selected and maps to no entry.
    EXPECT_FALSE(model.flags(section).testFlag(Qt::ItemIsSelectable));
    EXPECT_TRUE(model.flags(sony).testFlag(Qt::ItemIsSelectable));
    EXPECT_FALSE(model.entryAt(section));

    // Only a list of models found too wide carries its whole text as the tip.
    model.setModelsTipped({ false, true });
    EXPECT_TRUE(
        sony.siblingAtColumn(LibraryListModel::Models).data(Qt::ToolTipRole).toString().contains("N-1"));
    EXPECT_FALSE(model.indexOf(0, LibraryListModel::Models).data(Qt::ToolTipRole).isValid());
    EXPECT_FALSE(sony.siblingAtColumn(LibraryListModel::Maker).data(Qt::ToolTipRole).isValid());
}

// The search's hits come in any order and in both sections; the rows keep
// the entries' order, and what was selected follows its entry while it is
// still shown.
TEST_F(LibraryListModelTest, ASearchShowsItsHitsAndTheSelectionFollowsThem)
{
    QItemSelectionModel selection(&model);
    // The last starter entry is selected, and a persistent index to it kept, before the search
    // rebuilds the rows.
    selection.select(model.indexOf(3), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QPersistentModelIndex yamaha(model.indexOf(3));

    // The hits come unsorted and span both sections, yet each lands in its own section in array
    // order.
    model.show({ 3, 0 });
    EXPECT_EQ(shown(LibraryListModel::UserSection), QStringList({ "e0" }));
    EXPECT_EQ(shown(LibraryListModel::StarterSection), QStringList({ "e3" }));
    EXPECT_EQ(model.shownCount(), 2U);
    // An entry the search leaves out has no index at all.
    EXPECT_FALSE(model.indexOf(1).isValid());
    ASSERT_TRUE(yamaha.isValid());
    EXPECT_EQ(model.entryAt(yamaha), 3U);
    ASSERT_EQ(selection.selectedRows().size(), 1);
    EXPECT_EQ(model.entryAt(selection.selectedRows().front()), 3U);

    // Position 3 is dropped, so its persistent index and its selection both go. The starter
    // section stays as a caption with zero rows.
    model.show({ 0, 1 });
    EXPECT_FALSE(yamaha.isValid());
    EXPECT_TRUE(selection.selectedRows().isEmpty());
    EXPECT_EQ(model.rowCount(model.sectionIndex(LibraryListModel::StarterSection)), 0);

    // An empty hit list hides every entry, and the full list brings all four back.
    model.show({});
    EXPECT_EQ(model.shownCount(), 0U);
    model.show({ 0, 1, 2, 3 });
    EXPECT_EQ(model.shownCount(), 4U);
    // Position 2 is the first starter entry, so it is row 0 under its section.
    EXPECT_EQ(model.indexOf(2).row(), 0);
}

} // namespace
} // namespace velmora
