// The instrument editor's two drawings: its volume envelope, from its
// fields, and the waveform as the voice plays it.  Main thread.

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

// The voice's output as an oscilloscope shows it: samples, 16-bit, drawn
// across the canvas and scaled to their peak (one voice of four is quiet);
// nothing when there are none (a song the player refuses).
export function drawWaveform(canvas, samples) {
  const g = canvas.getContext('2d');
  g.clearRect(0, 0, canvas.width, canvas.height);
  if (!samples?.length) return;
  let peak = 1;
  for (const value of samples) peak = Math.max(peak, Math.abs(value));
  g.strokeStyle = '#fd7';
  g.beginPath();
  samples.forEach((value, i) => {
    const x = (i / samples.length) * canvas.width;
    const y = canvas.height / 2 - (value / peak) * (canvas.height / 2 - 3);
    if (i === 0) g.moveTo(x, y);
    else g.lineTo(x, y);
  });
  g.stroke();
}
