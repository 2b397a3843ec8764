/*
 * Out-of-line constructor and destructor for the abstract options page.
 */
#include "ui/forms/OptionsPage.h"

namespace cr {

OptionsPage::OptionsPage(QWidget *parent) : QWidget(parent) {}

OptionsPage::~OptionsPage() = default;

} // namespace cr
