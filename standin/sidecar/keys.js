'use strict';
// Windows virtual-key codes as the key codes Playwright's keyboard understands (US layout).

const NAMED = {
  0x08: 'Backspace', 0x09: 'Tab', 0x0d: 'Enter', 0x10: 'Shift', 0x11: 'Control', 0x12: 'Alt',
  0x13: 'Pause', 0x14: 'CapsLock', 0x1b: 'Escape', 0x20: 'Space', 0x21: 'PageUp',
  0x22: 'PageDown', 0x23: 'End', 0x24: 'Home', 0x25: 'ArrowLeft', 0x26: 'ArrowUp',
  0x27: 'ArrowRight', 0x28: 'ArrowDown', 0x2d: 'Insert', 0x2e: 'Delete',
  0x5b: 'MetaLeft', 0x5c: 'MetaRight', 0x5d: 'ContextMenu',
  0x60: 'Numpad0', 0x61: 'Numpad1', 0x62: 'Numpad2', 0x63: 'Numpad3', 0x64: 'Numpad4',
  0x65: 'Numpad5', 0x66: 'Numpad6', 0x67: 'Numpad7', 0x68: 'Numpad8', 0x69: 'Numpad9',
  0x6a: 'NumpadMultiply', 0x6b: 'NumpadAdd', 0x6d: 'NumpadSubtract', 0x6e: 'NumpadDecimal',
  0x6f: 'NumpadDivide', 0xa0: 'ShiftLeft', 0xa1: 'ShiftRight', 0xa2: 'ControlLeft',
  0xa3: 'ControlRight', 0xa4: 'AltLeft', 0xa5: 'AltRight',
  0xba: 'Semicolon', 0xbb: 'Equal', 0xbc: 'Comma', 0xbd: 'Minus', 0xbe: 'Period', 0xbf: 'Slash',
  0xc0: 'Backquote', 0xdb: 'BracketLeft', 0xdc: 'Backslash', 0xdd: 'BracketRight', 0xde: 'Quote',
};

// The Playwright key for a virtual key, or null for keys it has no name for.
function key_for_virtual_key(vk) {
  if (vk >= 0x41 && vk <= 0x5a) {
    return 'Key' + String.fromCharCode(vk);
  }
  if (vk >= 0x30 && vk <= 0x39) {
    return 'Digit' + String.fromCharCode(vk);
  }
  if (vk >= 0x70 && vk <= 0x87) {
    return 'F' + (vk - 0x6f);
  }
  return Object.prototype.hasOwnProperty.call(NAMED, vk) ? NAMED[vk] : null;
}

module.exports = { key_for_virtual_key };
