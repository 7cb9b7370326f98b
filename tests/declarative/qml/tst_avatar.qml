// SPDX-License-Identifier: LGPL-2.1-or-later
import QtQuick 2.15
import QtTest 1.2
import org.vantor.people 1.0

TestCase {
    name: "Avatar"

    PersonData {
        id: ann
        personUri: "orvel://1"
    }

    PersonData {
        id: bob
        personUri: "test:bob"
    }

    Component {
        id: avatar
        Image {
            cache: false
        }
    }

    // Images outside the window: they load their avatar without being drawn.
    function loaded(properties) {
        var image = createTemporaryObject(avatar, null, properties)
        tryCompare(image, "status", Image.Ready)
        return image
    }

    function test_sourceSize_data() {
        return [
            { tag: "wide picture, square size", person: ann, size: Qt.size(64, 64) },
            { tag: "picture file, smaller", person: bob, size: Qt.size(10, 20) },
        ]
    }

    function test_sourceSize(data) {
        var image = loaded({ source: data.person.photoImageProviderUri, sourceSize: data.size })
        compare(image.implicitWidth, data.size.width)
        compare(image.implicitHeight, data.size.height)
        compare(image.sourceSize, data.size)
    }

    function test_withoutSourceSizeThePictureKeepsItsOwn_data() {
        return [
            { tag: "image", person: ann, expected: Qt.size(40, 20) },
            { tag: "file", person: bob, expected: Qt.size(30, 30) },
        ]
    }

    function test_withoutSourceSizeThePictureKeepsItsOwn(data) {
        var image = loaded({ source: data.person.photoImageProviderUri })
        compare(image.implicitWidth, data.expected.width)
        compare(image.implicitHeight, data.expected.height)
    }

    function test_modelRows() {
        var model = createTemporaryQmlObject("import org.vantor.people 1.0\nPersonsModel {}", this)
        tryCompare(model, "isInitialized", true)
        var row = -1
        for (var i = 0; i < model.rowCount(); ++i) {
            if (model.get(i, PersonsModel.PersonUriRole) === "test:bob")
                row = i
        }
        verify(row !== -1)
        var image = loaded({ source: model.get(row, PersonsModel.PhotoImageProviderUri), sourceSize: Qt.size(8, 8) })
        compare(image.implicitWidth, 8)
    }

    function test_undecodableUriShowsNothing() {
        ignoreWarning(new RegExp("QML Image: Failed to get image from provider: image://orvel-avatar/#1$"))
        var image = createTemporaryObject(avatar, null, { source: "image://orvel-avatar/#1" })
        tryCompare(image, "status", Image.Error)
        compare(image.implicitWidth, 0)
    }
}
