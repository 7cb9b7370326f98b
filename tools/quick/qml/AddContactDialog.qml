// SPDX-License-Identifier: LGPL-2.1-or-later
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import LumoPeopleQuick 1.0

// The form that adds a contact to the address book chosen, when there are several, or
// else to the first one that takes new contacts.
Dialog {
    id: dialog

    property string failure
    property var addressBooks: []

    function start() {
        name.clear()
        email.clear()
        phoneNumber.clear()
        failure = ""
        addressBooks = editing.addressBooks()
        addressBook.currentIndex = 0
        open()
    }
    function submit() {
        if (name.text.trim() !== "")
            accept()
    }
    function contact() {
        const properties = {name: name.text.trim()}
        if (email.text.trim() !== "")
            properties.email = email.text.trim()
        if (phoneNumber.text.trim() !== "")
            properties.phoneNumber = phoneNumber.text.trim()
        return properties
    }

    title: qsTr("Add contact")
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(parent.width - 32, 360)
    standardButtons: Dialog.Save | Dialog.Cancel
    onOpened: name.forceActiveFocus()
    Component.onCompleted: standardButton(Dialog.Save).enabled = Qt.binding(() => name.text.trim() !== "")

    // A contact no address book takes leaves the form open, filled in, saying so.
    onAccepted: {
        if (editing.addContact(contact(), addressBooks.length > 1 ? addressBook.currentText : ""))
            return
        failure = qsTr("No address book took the contact.")
        open()
    }

    ContactEditing {
        id: editing
    }

    ColumnLayout {
        anchors.fill: parent

        Label {
            visible: addressBook.visible
            text: qsTr("Address book")
            opacity: 0.7
        }
        ComboBox {
            id: addressBook
            objectName: "newContactAddressBook"
            Layout.fillWidth: true
            implicitHeight: Math.max(40, implicitContentHeight + topPadding + bottomPadding)
            visible: dialog.addressBooks.length > 1
            model: dialog.addressBooks
        }

        TextField {
            id: name
            objectName: "newContactName"
            Layout.fillWidth: true
            placeholderText: qsTr("Name")
            onAccepted: dialog.submit()
        }
        TextField {
            id: email
            objectName: "newContactEmail"
            Layout.fillWidth: true
            placeholderText: qsTr("E-mail")
            inputMethodHints: Qt.ImhEmailCharactersOnly
            onAccepted: dialog.submit()
        }
        TextField {
            id: phoneNumber
            objectName: "newContactPhoneNumber"
            Layout.fillWidth: true
            placeholderText: qsTr("Phone")
            inputMethodHints: Qt.ImhDialableCharactersOnly
            onAccepted: dialog.submit()
        }
        Label {
            Layout.fillWidth: true
            visible: dialog.failure !== ""
            text: dialog.failure
            color: "firebrick"
            wrapMode: Text.Wrap
        }
    }
}
