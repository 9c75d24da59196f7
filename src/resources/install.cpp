// The saver's resources handed to the platform: the string table and each
// dialog template under its number. Each template is a constant table in a
// file of its own here (setup_template.cpp, password_templates.cpp) and has
// one row below.
#include "platform/dialogs/dialog_template.h"
#include "platform/platform.h"
#include "resources/resources.h"

static const struct {
    UINT id;
    const DialogTemplate* dialogTemplate;
} SaverTemplates[] = {
    {DLG_SETUP, &SetupDialogTemplate},
    {DLG_GETPASSWORD, &GetPasswordTemplate},
    {DLG_INVALIDPASSWORD, &InvalidPasswordTemplate},
    {DLG_CHANGEPASSWORD, &ChangePasswordTemplate},
    {0, 0}, // the end of the table
};

void ResourcesInstall() {
    ResourcesInstallStrings();
    for (int i = 0; SaverTemplates[i].dialogTemplate; i++)
        PlatformRegisterDialog(MAKEINTRESOURCE(SaverTemplates[i].id), SaverTemplates[i].dialogTemplate);
}
