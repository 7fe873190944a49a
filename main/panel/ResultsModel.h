#pragma once
// The search results as the rows of the result table. Each row's content is worked out the
// first time it is shown and kept until the results or the settings change, so scrolling and
// repainting never query the stores again. Main thread only.
#include <QAbstractListModel>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "main/panel/TrackCellContent.h"

namespace cratel {

class ResultsModel : public QAbstractListModel {
    Q_OBJECT
public:
    // What a cell draws, ready for painting.
    struct Row {
        TrackCellContent content;
        QString title, folder, badge, quality, tempo, musicKey, tempoToolTip, toolTip, ext;
    };

    explicit ResultsModel(RowSources sources, QObject* parent = nullptr);

    // New results: the table starts over with no selection.
    void setResults(std::vector<SearchResult> results, std::vector<std::string> displayTokens);
    // The settings or the stores changed: every row is worked out again; the rows and the
    // selection stay.
    void refresh();

    const std::vector<SearchResult>& results() const { return results_; }
    const std::vector<std::string>& displayTokens() const { return tokens_; }
    const RowSources& sources() const { return sources_; }
    // `row` must be below rowCount().
    const Row& row(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Rows leave the table as the files' URLs, in row order, and are only ever copied.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::IgnoreAction; }

private:
    RowSources sources_;
    std::vector<SearchResult> results_;
    std::vector<std::string> tokens_;
    mutable std::vector<std::unique_ptr<Row>> rows_;
};

}  // namespace cratel
