// SPDX-License-Identifier: LGPL-2.1-or-later
import QtQuick 2.15
import QtQuick.Controls 2.15

// A person's photo from the avatar provider cropped into a circle, or the initials of the
// name in a circle of its own colour when the person has none.
Item {
    id: avatar

    property string source
    property string name

    implicitWidth: 40
    implicitHeight: 40

    function initials(text) {
        const words = text.trim().split(/\s+/).filter(word => word !== "")
        if (words.length === 0)
            return "?"
        const first = words[0].charAt(0)
        return words.length === 1 ? first : first + words[words.length - 1].charAt(0)
    }

    // A colour of its own for each name, so that neighbours without photos differ.
    function hue(text) {
        let sum = 0
        for (let i = 0; i < text.length; ++i)
            sum = (sum * 31 + text.charCodeAt(i)) % 360
        return sum / 360
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Qt.hsla(avatar.hue(avatar.name), 0.45, 0.55, 1)
        visible: photo.status !== Image.Ready

        Label {
            anchors.centerIn: parent
            text: avatar.initials(avatar.name).toUpperCase()
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: avatar.height * 0.4
        }
    }

    Image {
        id: photo
        anchors.fill: parent
        source: avatar.source.replace("image://orvel-avatar/", "image://lumopeople-round/")
        // The provider scales to the size asked for; without one it has nothing to give.
        sourceSize: Qt.size(width, height)
        // Every avatar URI is new, so a cache would only fill up.
        cache: false
    }
}
