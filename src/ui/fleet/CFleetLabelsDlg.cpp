/*
 * Fills the dialog from the displays' labels and, on OK, turns what was edited into one change for
 * all of them. The constructor decides whether the location field shows the shared location or
 * stays empty with a hint. Typing in the field sets a flag that accept reads to decide whether the
 * location becomes part of the change. accept checks the tag lines first and keeps the dialog open
 * on a problem, so m_change is set only when the dialog closes with OK.
 */
#include "CFleetLabelsDlg.h"

#include "devices/FleetActions.h"
#include "shell/UserPrompts.h"

#include "ui_CFleetLabelsDlg.h"

#include <QScrollBar>

#include <algorithm>

CFleetLabelsDlg::CFleetLabelsDlg(
    QWidget* parent, UserPrompts& prompts, const QStringList& names, std::vector<DisplayLabels> labels)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::CFleetLabelsDlg>()),
      m_prompts(prompts),
      m_labels(std::move(labels))
{
    m_ui->setupUi(this);
    m_ui->displaysLabel->setText(names.size() == 1
            ? names.front()
            : QStringLiteral("%1 displays: %2").arg(names.size()).arg(names.join(QStringLiteral(", "))));
    // With no labels, m_oneLocation keeps its default of true, so OK passes the field's text,
    // which is empty unless typed.
    if (!m_labels.empty()) {
        const QString first = m_labels.front().location;
        m_oneLocation = std::all_of(
            m_labels.begin(), m_labels.end(), [&](const DisplayLabels& labels) { return labels.location == first; });
        if (m_oneLocation)
            m_ui->locationEdit->setText(first);
        else
            m_ui->locationEdit->setPlaceholderText(QStringLiteral("Several locations, kept unless you type one"));
    }
    m_ui->tagsEdit->setPlainText(TagsOfEvery(m_labels).join(QLatin1Char('\n')));
    m_ui->tagsEdit->verticalScrollBar()->setAccessibleName(QStringLiteral("Tags, up and down"));
    m_ui->tagsEdit->horizontalScrollBar()->setAccessibleName(QStringLiteral("Tags, left and right"));
    const QStringList some = TagsOfSome(m_labels);
    m_ui->someTagsLabel->setText(some.isEmpty()
            ? QString()
            : QStringLiteral("Kept as they are, as only some of the displays have them: %1")
                  .arg(some.join(QStringLiteral(", "))));
    m_ui->someTagsLabel->setVisible(!some.isEmpty());
    // textEdited fires only for the user's edits and not for setText, so filling the field above
    // does not count as typing.
    connect(m_ui->locationEdit, &QLineEdit::textEdited, this, [this] { m_locationTyped = true; });
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CFleetLabelsDlg::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CFleetLabelsDlg::~CFleetLabelsDlg() = default;

void CFleetLabelsDlg::accept()
{
    const QString text = m_ui->tagsEdit->toPlainText();
    const QString problem = TagLinesProblem(text);
    if (!problem.isEmpty()) {
        m_prompts.warning(this, QStringLiteral("Lumaslab"), problem);
        m_ui->tagsEdit->setFocus();
        return;
    }
    // Left unset when the locations differ and nothing was typed, so each display keeps its own
    // location even if the field is empty.
    std::optional<QString> location;
    if (m_oneLocation || m_locationTyped)
        location = m_ui->locationEdit->text();
    m_change = EditedLabels(m_labels, TagLines(text), location);
    QDialog::accept();
}
