// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_MERGEDIALOG_H
#define ORVEL_MERGEDIALOG_H

#include <LumoPeopleWidgets/lumopeoplewidgets_export.h>

#include <LumoPeople/duplicatesfinder.h>

#include <QDialog>

#include <memory>

class VJob;

namespace Orvel
{
class MergeDialogPrivate;
class PersonsModel;

/**
 * The duplicates manager: proposes persons to merge and merges the ones the user picks.
 *
 * Given a persons model, the dialog searches it once for duplicates and lists them in
 * groups, each with a check box. Ok merges the persons of every checked group, showing a
 * busy animation until the merge is done; then the dialog accepts itself. Cancel rejects
 * it at any time.
 */
class LUMOPEOPLEWIDGETS_EXPORT MergeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit MergeDialog(QWidget *parent = nullptr);
    ~MergeDialog() override;

    /**
     * Searches @p model, which the dialog does not own, for duplicates: at once, or when
     * the model reports its initial load if it has no rows yet. The dialog searches only
     * once. Should the model be deleted while the dialog is open, the list empties.
     */
    void setPersonsModel(PersonsModel *model);

    /**
     * Searches by @p mode; set it before the search starts. The exact mode is the
     * default. In the extended mode every proposed person tells how sure the match is
     * and can be marked "Not the same person": Ok then declares the contacts of both
     * persons different persons in the person database of PersonManager::instance()
     * (so that no later search proposes them again) and leaves that match out of the
     * merge, also in a checked group.
     */
    void setDuplicatesMode(DuplicatesFinder::Mode mode);
    DuplicatesFinder::Mode duplicatesMode() const;

Q_SIGNALS:
    /**
     * Emitted once the search is done and its groups are listed, also when it found no
     * duplicates and the list stays empty.
     */
    void duplicatesListed();

private Q_SLOTS:
    void searchForDuplicates();
    void searchForDuplicatesFinished(VJob *job);
    void onMergeButtonClicked();

private:
    void recordDistinct(const QList<Match> &matches);

private:
    std::unique_ptr<MergeDialogPrivate> const d;
};
}

#endif
