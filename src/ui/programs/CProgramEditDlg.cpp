#include "CProgramEditDlg.h"

// Placeholder until the editor lands: it ends with Cancel.
struct CProgramEditDlg::State {
    ProgramEditInputs inputs;
};

CProgramEditDlg::CProgramEditDlg(QWidget* parent, UserPrompts&, ProgramEditInputs inputs, DialogRunner)
    : QDialog(parent),
      m_state(std::make_unique<State>(State{std::move(inputs)}))
{
}

CProgramEditDlg::~CProgramEditDlg() = default;

QString CProgramEditDlg::name() const
{
    return m_state->inputs.name;
}

int CProgramEditDlg::width() const
{
    return m_state->inputs.width;
}

int CProgramEditDlg::height() const
{
    return m_state->inputs.height;
}

bool CProgramEditDlg::uploadRequested() const
{
    return false;
}
