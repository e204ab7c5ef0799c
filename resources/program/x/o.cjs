/* Orrindale's skin: a calm green look over the desktop's own style. */
QWidget#Form1 { background-color: palette(button); }
QPushButton {
    border: 1px solid #2e7d32;
    border-radius: 4px;
    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f1f8e9, stop:1 #c5e1a5);
    color: #1b5e20;
}
QPushButton:hover { background-color: #dcedc8; }
QPushButton:pressed { background-color: #aed581; }
QPushButton:disabled { background-color: #f1f1f1; color: #9e9e9e; border-color: #bdbdbd; }
QGroupBox#Frame2 { border: 1px solid #81c784; border-radius: 4px; margin-top: 8px; }
QGroupBox#Frame2::title { subcontrol-origin: margin; left: 8px; color: #1b5e20; }
QProgressBar { border: 1px solid #81c784; border-radius: 3px; background: white; }
QProgressBar::chunk { background-color: #66bb6a; }
QTreeView#ListView1 { border: 1px solid #81c784; }
