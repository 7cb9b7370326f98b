// SPDX-License-Identifier: LGPL-2.1-or-later
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import LumoPeopleQuick 1.0

// The form that changes every field of one contact in its address book. It writes only
// what the user changed, and says so when the address book refuses a value or another
// program changed the contact meanwhile, offering to read it again.
Dialog {
    id: dialog

    property string contactUri
    // The values the form was filled with: what a save compares the card with.
    property var openedValues: ({})
    property string failure
    property bool changedElsewhere: false

    readonly property var fieldItems: [name, emails, phoneNumbers, organization, jobTitle, birthday, note, groups, chatAddresses]
    readonly property var fieldKeys: ["name", "all-email", "all-phoneNumber", "organization", "title", "birthday", "note", "all-groups", "all-impp"]

    function fieldLabel(key) {
        return fieldItems[fieldKeys.indexOf(key)].label
    }
    function reload() {
        openedValues = editing.fields(contactUri)
        for (let i = 0; i < fieldKeys.length; ++i)
            fieldItems[i].load(openedValues[fieldKeys[i]])
        failure = ""
        changedElsewhere = false
    }
    function start(uri) {
        contactUri = uri
        reload()
        open()
    }
    function edited() {
        const values = {}
        for (let i = 0; i < fieldKeys.length; ++i)
            values[fieldKeys[i]] = fieldItems[i].edited()
        return values
    }
    function save() {
        switch (editing.save(contactUri, openedValues, edited())) {
        case ContactEditing.Saved:
        case ContactEditing.NothingChanged:
            close()
            return
        case ContactEditing.Refused:
            failure = qsTr("The address book refused the field “%1”.").arg(fieldLabel(editing.refusedField))
            return
        case ContactEditing.ChangedElsewhere:
            failure = qsTr("This contact was changed by another program. Reload it to see the changes; your own changes are then lost.")
            changedElsewhere = true
            return
        default:
            failure = qsTr("No address book can change this contact.")
        }
    }

    ContactEditing {
        id: editing
    }

    title: qsTr("Edit contact")
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(parent.width - 16, 480)
    height: Math.min(parent.height - 16, implicitHeight)
    onOpened: name.forceActiveFocus()

    footer: DialogButtonBox {
        TouchButton {
            objectName: "reloadContactButton"
            text: qsTr("Reload")
            visible: dialog.changedElsewhere
            DialogButtonBox.buttonRole: DialogButtonBox.ResetRole
            onClicked: dialog.reload()
        }
        TouchButton {
            objectName: "saveContactButton"
            text: qsTr("Save")
            enabled: name.editedText !== "" && !dialog.changedElsewhere
            DialogButtonBox.buttonRole: DialogButtonBox.ApplyRole
            onClicked: dialog.save()
        }
        TouchButton {
            objectName: "cancelEditButton"
            text: qsTr("Cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            onClicked: dialog.close()
        }
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 8

            Label {
                objectName: "editFailure"
                Layout.fillWidth: true
                visible: dialog.failure !== ""
                text: dialog.failure
                textFormat: Text.PlainText
                color: "firebrick"
                wrapMode: Text.Wrap
            }
            EditorField {
                id: name
                objectName: "editName"
                readonly property string editedText: edited()
                label: qsTr("Name")
            }
            EditorField {
                id: emails
                objectName: "editEmails"
                label: qsTr("E-mail addresses, one a line")
                isList: true
            }
            EditorField {
                id: phoneNumbers
                objectName: "editPhoneNumbers"
                label: qsTr("Phone numbers, one a line")
                isList: true
            }
            EditorField {
                id: organization
                objectName: "editOrganization"
                label: qsTr("Organization")
            }
            EditorField {
                id: jobTitle
                objectName: "editTitle"
                label: qsTr("Title")
            }
            EditorField {
                id: birthday
                objectName: "editBirthday"
                label: qsTr("Birthday (YYYY-MM-DD)")
            }
            EditorField {
                id: note
                objectName: "editNote"
                label: qsTr("Note")
                multiLine: true
            }
            EditorField {
                id: groups
                objectName: "editGroups"
                label: qsTr("Groups, one a line")
                isList: true
            }
            EditorField {
                id: chatAddresses
                objectName: "editChatAddresses"
                label: qsTr("Chat addresses (xmpp:…, sip:…), one a line")
                isList: true
            }
        }
    }
}
