import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import org.vantor.people 1.0
import LumoPeopleQuick 1.0

// Every person, sorted by name, with a search as you type and the form that adds a contact.
Page {
    id: page

    // Null until the window has made it.
    property PersonsModel persons: null
    property bool hasDataSources: true
    property bool hasActionPlugins: true

    signal personActivated(string personUri)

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
            ToolButton {
                objectName: "addContactButton"
                text: qsTr("Add contact")
                enabled: page.hasDataSources
                onClicked: addContact.start()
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

    ListView {
        objectName: "personList"
        anchors.fill: parent
        clip: true
        model: PersonSearchModel {
            id: shown
            sourceModel: sorted
            searchText: search.text
        }
        delegate: ItemDelegate {
            width: ListView.view.width
            text: model.display
            onClicked: page.personActivated(model.personUri)

            contentItem: RowLayout {
                spacing: 12
                Avatar {
                    source: model.hasPhoto ? model.photoImageProviderUri : ""
                    name: model.display
                }
                Label {
                    objectName: "personRowName"
                    Layout.fillWidth: true
                    text: model.display
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }
            }
        }
        ScrollBar.vertical: ScrollBar {}
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: page.hasDataSources && !(page.persons !== null && page.persons.isInitialized)
        visible: running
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
}
