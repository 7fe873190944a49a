/*
 * Holds the search results and turns each into paintable strings on demand. results_ and rows_ run
 * in parallel, one slot per result, and a null slot means that row has yet to be worked out.
 * setResults replaces both inside a model reset, refresh only empties the slots, and row fills a
 * slot on its first request, which is where data gets titles and tool tips.
 */
#include "main/panel/ResultsModel.h"

#include <QMimeData>
#include <algorithm>

#include "platform/desktop/FileUrls.h"

namespace cratel {

namespace {

QString q(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

ResultsModel::ResultsModel(RowSources sources, QObject* parent)
    : QAbstractListModel(parent), sources_(std::move(sources)) {}

void ResultsModel::setResults(std::vector<SearchResult> results, std::vector<std::string> displayTokens) {
    beginResetModel();
    results_ = std::move(results);
    tokens_ = std::move(displayTokens);
    // Clearing first matters: resize alone would keep filled slots of the old results, and row
    // would then hand out their text for the new ones.
    rows_.clear();
    rows_.resize(results_.size());
    endResetModel();
}

void ResultsModel::refresh() {
    for (auto& row : rows_) row.reset();
    // An empty table has no last row to name, so it sends no signal.
    if (!results_.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

// The reference lasts until the next setResults or refresh, which destroy the Row behind it.
const ResultsModel::Row& ResultsModel::row(int row) const {
    auto& slot = rows_[static_cast<size_t>(row)];
    if (!slot) {
        const SearchResult& result = results_[static_cast<size_t>(row)];
        auto made = std::make_unique<Row>();
        made->content = TrackCellContent::make(result, tokens_, sources_);
        const TrackCellContent& c = made->content;
        made->title = QString::fromStdU16String(c.title);
        made->folder = q(c.folder);
        made->badge = q(c.badge);
        made->quality = q(c.quality);
        made->tempo = q(c.tempo);
        made->musicKey = q(c.musicKey);
        made->tempoToolTip = q(c.tempoToolTip);
        made->toolTip = q(c.toolTip);
        made->ext = made->badge.toLower();
        slot = std::move(made);
    }
    return *slot;
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(results_.size());
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return row(index.row()).title;
        case Qt::ToolTipRole:
            return row(index.row()).toolTip;
        default:
            return {};
    }
}

Qt::ItemFlags ResultsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QStringList ResultsModel::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

QMimeData* ResultsModel::mimeData(const QModelIndexList& indexes) const {
    std::vector<int> rows;
    for (const QModelIndex& i : indexes)
        if (i.isValid() && i.row() < rowCount()) rows.push_back(i.row());
    // Indexes may come in any order or name a row twice: 4, 1, 4 becomes 1, 4, so each row goes
    // out once.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<std::string> paths;
    for (int r : rows) paths.emplace_back(results_[static_cast<size_t>(r)].track()->path());
    return desktop::FileUrls::forDrag(paths);
}

}  // namespace cratel
