// The instrument editor's two drawings, from the instrument's fields alone:
// its volume envelope and the waveform it starts with.  Main thread.

// The volume over ticks: attack from 0 to its level, decay to its level,
// sustain held, release to its level.
export function drawEnvelope(canvas, instrument) {
  const g = canvas.getContext('2d');
  g.clearRect(0, 0, canvas.width, canvas.height);
  const scale = instrument.volume / 64;
  const points = [[0, 0]];
  let tick = 0;
  for (const [length, level] of [[instrument.attackLength, instrument.attackVolume],
    [instrument.decayLength, instrument.decayVolume], [instrument.sustainLength, null],
    [instrument.releaseLength, instrument.releaseVolume]]) {
    tick += length;
    points.push([tick, level ?? points[points.length - 1][1]]);
  }
  points.push([tick + Math.max(4, tick / 8), points[points.length - 1][1]]);
  const width = points[points.length - 1][0] || 1;
  g.strokeStyle = '#7fd';
  g.beginPath();
  points.forEach(([t, level], k) => {
    const x = (t / width) * (canvas.width - 2) + 1;
    const y = canvas.height - 2 - (level / 64) * scale * (canvas.height - 4);
    if (k === 0) g.moveTo(x, y);
    else g.lineTo(x, y);
  });
  g.stroke();
}

// The waveform the voice starts with: the sequence's first waveform (or a
// triangle) at 4 << wave length samples, the square at its lower width,
// smoothed as the filter's lower limit smooths it.
export function drawWaveform(canvas, instrument) {
  const g = canvas.getContext('2d');
  g.clearRect(0, 0, canvas.width, canvas.height);
  const chosen = instrument.sequence.find((entry) => entry.waveform >= 1 && entry.waveform <= 4)?.waveform ?? 1;
  const length = 4 << Math.min(instrument.waveLength, 5);
  const width = Math.min(63, Math.max(1, instrument.squareLowerLimit)) / 64;
  let noise = 0x1234;
  const samples = Array.from({ length }, (_, i) => {
    const phase = i / length;
    if (chosen === 1) return phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
    if (chosen === 2) return 2 * phase - 1;
    if (chosen === 3) return phase < width ? 1 : -1;
    noise = (noise * 1103515245 + 12345) & 0x7fffffff;
    return (noise / 0x3fffffff) - 1;
  });
  const filter = instrument.filterLowerLimit;
  if (filter > 0 && filter < 32) {
    const k = filter / 32;
    for (let i = 1; i < samples.length; i++) samples[i] = samples[i - 1] + k * (samples[i] - samples[i - 1]);
  }
  g.strokeStyle = '#fd7';
  g.beginPath();
  samples.forEach((value, i) => {
    const x0 = (i / length) * canvas.width;
    const x1 = ((i + 1) / length) * canvas.width;
    const y = canvas.height / 2 - value * (canvas.height / 2 - 3);
    if (i === 0) g.moveTo(x0, y);
    else g.lineTo(x0, y);
    g.lineTo(x1, y);
  });
  g.stroke();
}
