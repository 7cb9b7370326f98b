// SPDX-License-Identifier: LGPL-2.1-or-later
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import org.vantor.people 1.0
import LumoPeopleQuick 1.0

// Every person, sorted by name, with a search as you type, the form that adds a contact,
// and a selection of persons to merge into one.
Page {
    id: page

    // Null until the window has made it.
    property PersonsModel persons: null
    property bool hasDataSources: true
    property bool hasActionPlugins: true

    // The persons chosen to merge, by URI; a click on a row then chooses instead of opening.
    property var selected: []
    property bool selecting: false
    property string failure

    signal personActivated(string personUri)
    // The person's page is to open with one of its actions: "edit" or "delete".
    signal personActionAsked(string personUri, string action)

    function toggleSelected(uri) {
        const at = selected.indexOf(uri)
        selected = at < 0 ? selected.concat([uri]) : selected.filter(chosen => chosen !== uri)
    }
    function endSelecting() {
        selecting = false
        selected = []
    }
    function mergeSelected() {
        if (editing.merge(selected) === "") {
            failure = qsTr("The person database refused to merge the persons.")
            return
        }
        failure = ""
        endSelecting()
    }

    ContactEditing {
        id: editing
    }
    SourceSynchronizer {
        id: synchronizer
        onRunningChanged: page.showsSyncResults = true
    }
    property bool showsSyncResults: false

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8

            TextField {
                id: search
                objectName: "searchField"
                Layout.fillWidth: true
                placeholderText: qsTr("Search by name, e-mail or phone")
                enabled: page.hasDataSources
                focus: true
            }
            TouchToolButton {
                objectName: "addContactButton"
                text: qsTr("Add")
                visible: !page.selecting
                enabled: page.hasDataSources
                onClicked: addContact.start()
            }
            TouchToolButton {
                objectName: "moreButton"
                text: "⋮"
                visible: !page.selecting
                onClicked: more.open()

                Menu {
                    id: more
                    y: parent.height
                    MenuItem {
                        objectName: "selectButton"
                        text: qsTr("Select to merge")
                        enabled: page.hasDataSources
                        onTriggered: page.selecting = true
                    }
                    MenuItem {
                        objectName: "synchroniseButton"
                        text: qsTr("Synchronise")
                        enabled: synchronizer.available
                        onTriggered: synchronizer.start()
                    }
                }
            }
            TouchToolButton {
                objectName: "mergeButton"
                text: qsTr("Merge %1").arg(page.selected.length)
                visible: page.selecting
                enabled: page.selected.length > 1
                onClicked: page.mergeSelected()
            }
            TouchToolButton {
                objectName: "cancelSelectionButton"
                text: qsTr("Cancel")
                visible: page.selecting
                onClicked: page.endSelecting()
            }
        }
    }

    footer: Label {
        objectName: "missingPluginsNote"
        visible: !page.hasActionPlugins
        text: qsTr("No action plugins found: there are no buttons to write, call or chat.")
        wrapMode: Text.Wrap
        padding: 8
    }

    PersonsSortFilterProxyModel {
        id: sorted
        sourceModel: page.persons
        sortCaseSensitivity: Qt.CaseInsensitive
        Component.onCompleted: sort(0)
    }

    // What went wrong and what a synchronisation did, above the list.
    Column {
        id: notes
        anchors.left: parent.left
        anchors.right: parent.right
        visible: page.failure !== "" || page.showsSyncResults
        padding: 8
        spacing: 4

        Label {
            objectName: "listFailure"
            width: parent.width - 16
            visible: page.failure !== ""
            text: page.failure
            textFormat: Text.PlainText
            color: "firebrick"
            wrapMode: Text.Wrap
        }
        RowLayout {
            width: parent.width - 16
            visible: page.showsSyncResults
            Label {
                objectName: "syncResults"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: synchronizer.running ? [qsTr("Synchronising…")].concat(synchronizer.results).join("\n")
                                           : synchronizer.results.length > 0 ? synchronizer.results.join("\n")
                                                                             : qsTr("No account to synchronise.")
            }
            TouchToolButton {
                objectName: "closeSyncResults"
                text: "×"
                enabled: !synchronizer.running
                onClicked: page.showsSyncResults = false
            }
        }
    }

    ListView {
        objectName: "personList"
        anchors.fill: parent
        anchors.topMargin: notes.visible ? notes.height : 0
        clip: true
        model: PersonSearchModel {
            id: shown
            sourceModel: sorted
            searchText: search.text
        }
        delegate: ItemDelegate {
            width: ListView.view.width
            text: model.display
            highlighted: page.selecting && page.selected.indexOf(model.personUri) >= 0
            onClicked: page.selecting ? page.toggleSelected(model.personUri) : page.personActivated(model.personUri)
            onPressAndHold: page.selecting ? page.toggleSelected(model.personUri) : personMenu.openFor(model.personUri, this)

            contentItem: RowLayout {
                spacing: 12
                Avatar {
                    source: model.hasPhoto ? model.photoImageProviderUri : ""
                    name: model.display
                }
                Column {
                    Layout.fillWidth: true
                    Label {
                        objectName: "personRowName"
                        width: parent.width
                        text: model.display
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                    }
                    Label {
                        objectName: "personRowSecondLine"
                        width: parent.width
                        visible: text !== ""
                        text: model.secondLine
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        opacity: 0.7
                        font.pixelSize: 12
                    }
                }
            }
        }
        ScrollBar.vertical: ScrollBar {}
    }

    BusyIndicator {
        id: loading
        anchors.centerIn: parent
        running: page.hasDataSources && !(page.persons !== null && page.persons.isInitialized)
        visible: running
    }
    Label {
        objectName: "loadingNote"
        anchors.top: loading.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        visible: loading.running
        textFormat: Text.PlainText
        text: qsTr("Loading contacts… %1 so far").arg(shown.count)
    }

    Label {
        objectName: "emptyNote"
        anchors.centerIn: parent
        width: parent.width - 48
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        visible: text !== ""
        text: {
            if (!page.hasDataSources)
                return qsTr("No address book is installed: there is no data source to read contacts from.")
            if (page.persons === null || !page.persons.isInitialized || shown.count > 0)
                return ""
            if (search.text.trim() !== "")
                return qsTr("Nobody matches “%1”.").arg(search.text.trim())
            return qsTr("The address book is empty. Add a contact to begin.")
        }
    }

    AddContactDialog {
        id: addContact
    }

    // What can be done with one person, for a press and hold on its row.
    Menu {
        id: personMenu
        objectName: "personMenu"
        property string personUri
        // Only a person of one contact is edited or deleted from here; the page lists the contacts of the others.
        property bool single: false

        function openFor(uri, row) {
            personUri = uri
            single = editing.contactsOf(uri).length === 1 && editing.isEditable(editing.contactsOf(uri)[0])
            popup(row, row.width / 2, row.height / 2)
        }

        MenuItem {
            objectName: "openPersonItem"
            text: qsTr("Open")
            onTriggered: page.personActivated(personMenu.personUri)
        }
        MenuItem {
            objectName: "selectPersonItem"
            text: qsTr("Select to merge")
            onTriggered: {
                page.selecting = true
                page.toggleSelected(personMenu.personUri)
            }
        }
        MenuItem {
            objectName: "editPersonItem"
            text: qsTr("Edit…")
            enabled: personMenu.single
            onTriggered: page.personActionAsked(personMenu.personUri, "edit")
        }
        MenuItem {
            objectName: "deletePersonItem"
            text: qsTr("Delete…")
            enabled: personMenu.single
            onTriggered: page.personActionAsked(personMenu.personUri, "delete")
        }
    }
}
